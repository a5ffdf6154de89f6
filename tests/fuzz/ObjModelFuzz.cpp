// Wavefront OBJ models with their MTL libraries: the input is the model, then after a line
// "#mtl" the library it may name as model.mtl; a texture file tex.png exists beside them.
#include <exception>

#include "FuzzSupport.h"
#include "media/ModelLoaderObj.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    Fuzz::writeFile("tex.png", "not decoded here");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const bool mirror = input.byte() & 1;
    const std::string_view model = input.until("\n#mtl\n");
    const std::string_view library = input.remaining();
    Fuzz::writeFile("model.mtl", library);
    const std::u16string path = Fuzz::wide(Fuzz::writeFile("model.obj", model));
    try {
        Media::ModelLoaderObj loader;
        loader.loadFromFile(path, mirror);
    } catch (const std::exception&) {
    }
    return 0;
}
