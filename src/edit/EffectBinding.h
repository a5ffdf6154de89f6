#pragma once
// Fills the model's table of effect operations from the effect framework's classes. The
// registry entries (finding definitions, making instances) are bound by the registry once
// it exists; until then they stay as they are.
namespace Edit {
void bindEffectFramework();
}
