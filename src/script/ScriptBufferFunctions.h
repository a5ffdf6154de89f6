#pragma once
// The "obj" functions that work on GPU images: copybuffer and clearbuffer, the pixel
// functions (pixeloption, getpixel, putpixel, copypixel, getpixeldata, putpixeldata), the
// shader functions (pixelshader, computeshader) and the drawing functions (draw, drawpoly).
#include <span>
#include <string>
#include <vector>

#include "script/ScriptBufferList.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptFunction.h"

namespace Plugin {
class ScriptBufferHost;
}

namespace Plugin::ScriptBufferFunctions {

std::span<const ScriptFunction> objectFunctions();

// The lists of each file, joined by objectFunctions.
std::span<const ScriptFunction> pixelFunctions();
std::span<const ScriptFunction> shaderFunctions();
std::span<const ScriptFunction> drawFunctions();

// A buffer argument: nil gives an empty list, a table each of its values as a name, anything
// else one name. Names that do not resolve are logged and skipped.
Media::ShaderBufferList readBufferList(ScriptCall& call, ScriptBufferHost& host, int index, ShaderBufferUse use);
// The numbers of a table argument as floats, in traversal order; none for anything else.
std::vector<float> readNumbers(ScriptCall& call, int index);
// The values of a table in traversal order, each as text (numbers converted).
std::vector<std::string> readTexts(ScriptCall& call, int index);

} // namespace Plugin::ScriptBufferFunctions
