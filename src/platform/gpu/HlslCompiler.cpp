/*
 * Turns HLSL text into checked SPIR-V words with two outside tools. The include names are checked
 * first, then the text goes into a private temporary folder, where glslangValidator compiles it.
 * The module is read back, patched, written over the old one and handed to spirv-val. The words
 * reach the result only after that last step; a failure on the way leaves ok false and puts its
 * reason in the messages.
 */
#include "platform/gpu/HlslCompiler.h"
#include "platform/gpu/SpirvReflect.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

extern char** environ;

namespace Platform {
namespace {

// The status stays -1 when the program could not be started or did not exit by itself, so a test
// against 0 covers these cases too.
struct RunResult {
    int status = -1;
    std::string output;
};

// Runs the program found on PATH with argv; stdout and stderr are collected.
RunResult run(const std::vector<std::string>& argv)
{
    RunResult result;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child. The copies made by dup2
    // lose that flag, so the child still writes through its stdout and stderr.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.output = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument array of an exec call ends with a null pointer. The other pointers borrow from
    // argv, which must outlive the spawn.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading; while it stays open, read would never
    // report the end of the output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        result.output = argv[0] + " could not be started";
        return result;
    }
    char buffer[4096];
    // The output is drained before the wait: a child that fills the pipe blocks until someone
    // reads, and waiting for it first would hang both.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gets -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A private folder for one compilation, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-hlsl-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters. On failure the path stays empty,
        // which the caller tests and the destructor skips.
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal instead of throwing, as a
        // destructor must not throw.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// Whether a file's real path (its links followed) lies inside the folder.
bool isInside(const std::filesystem::path& real, const std::filesystem::path& folder)
{
    // The comparison is purely textual, so both paths must be canonical already. With the folder
    // /a/b, the file /a/b/c gives "c" and is inside, while /a/x gives "../x" and is not.
    const auto rel = real.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// An include that is absolute or climbs out with ".." could read files outside the folder;
// so could a file of the folder that names one itself, or a link that leads out of it. The
// compiler looks beside the including file first and then in the folder: every file it
// could take is checked in the same order, each once (guarded files may include each other).
std::string checkIncludes(std::string_view source, const std::filesystem::path& beside,
    const std::filesystem::path& folder, std::set<std::filesystem::path>& checked)
{
    // The text is searched line by line without preprocessing, so a directive inside an inactive
    // #if block is checked as well.
    static const std::regex directive(R"(^\s*#\s*include\b(.*)$)", std::regex::multiline);
    static const std::regex quoted(R"(^\s*[<"]([^>"]*)[>"])");
    const std::string text(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), directive); it != std::sregex_iterator(); ++it) {
        const std::string rest = (*it)[1].str();
        std::smatch named;
        // A name made by a macro cannot be checked here.
        if (!std::regex_search(rest, named, quoted))
            return "include of no plain file name: " + rest;
        const std::filesystem::path name(named[1].str());
        if (name.is_absolute())
            return "include outside the script folder: " + name.string();
        // Whole path parts are compared: "a/../b" is refused, while a file called "a..b" passes.
        for (const auto& part : name)
            if (part == "..")
                return "include outside the script folder: " + name.string();
        if (folder.empty())
            continue;
        for (const auto& base : {beside, folder}) {
            std::error_code error;
            const auto file = base / name;
            // The shader text itself has no folder beside it, so at the top level only the include
            // folder is tried.
            if (base.empty() || !std::filesystem::exists(file, error))
                continue;
            const auto real = std::filesystem::canonical(file, error);
            if (error || !isInside(real, folder))
                return "include outside the script folder: " + name.string();
            // The file is marked before its text is read, which ends the recursion when two files
            // include each other.
            if (!checked.insert(real).second)
                break;
            std::ifstream in(real, std::ios::binary);
            const std::string inner{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (auto refused = checkIncludes(inner, real.parent_path(), folder, checked); !refused.empty())
                return refused;
            break;
        }
    }
    return {};
}

} // namespace

HlslCompileResult compileHlsl(std::string_view sourceName, std::string_view source, std::string_view entry,
    GpuStage stage, const std::string& includeFolder)
{
    // The folder is made canonical because isInside compares it with canonical file paths.
    HlslCompileResult result;
    std::filesystem::path folderPath;
    if (!includeFolder.empty()) {
        std::error_code error;
        folderPath = std::filesystem::canonical(includeFolder, error);
        if (error)
            folderPath.clear();
    }
    std::set<std::filesystem::path> checked;
    if (auto refused = checkIncludes(source, {}, folderPath, checked); !refused.empty()) {
        result.messages = refused;
        return result;
    }
    // The object lives until the function returns, so the folder is removed on the failure paths
    // as well.
    TempFolder folder;
    if (folder.path.empty()) {
        result.messages = "no temporary folder for the compiler";
        return result;
    }
    const auto input = folder.path / "shader.hlsl";
    const auto output = folder.path / "shader.spv";
    {
        std::ofstream out(input, std::ios::binary);
        out.write(source.data(), std::streamsize(source.size()));
        if (!out) {
            result.messages = "the shader text could not be written for the compiler";
            return result;
        }
    }
    // Indexed by GpuStage, so the order must stay vertex, fragment, compute.
    static const char* stages[] = {"vert", "frag", "comp"};
    // The chosen entry point is renamed to main in the module. The four shifts must equal the
    // binding constants in GpuTypes.h: register b3, for example, becomes binding 35.
    std::vector<std::string> argv{"glslangValidator", "-D", "-V", "--target-env", "vulkan1.3", "-S",
        stages[static_cast<int>(stage)], "-e", "main", "--source-entrypoint", std::string(entry), "-fhlsl_functionality1", "--hlsl-iomap",
        "--stb", "0", "--ssb", "16", "--sub", "32", "--suavb", "48", "-o", output.string()};
    if (!includeFolder.empty())
        argv.push_back("-I" + includeFolder);
    argv.push_back(input.string());
    RunResult compiled = run(argv);
    if (compiled.status != 0) {
        // The compiler names the temporary file; the user knows the shader by its own name.
        std::string text = compiled.output;
        const std::string temporary = input.string();
        for (size_t at; (at = text.find(temporary)) != std::string::npos;)
            text.replace(at, temporary.size(), std::string(sourceName));
        result.messages = text;
        return result;
    }
    std::vector<uint32_t> words;
    {
        std::ifstream in(output, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // A SPIR-V header alone takes five words, or 20 bytes, and a module is made of whole
        // words.
        if (bytes.size() < 20 || bytes.size() % 4 != 0) {
            result.messages = "the compiler wrote no module";
            return result;
        }
        words.resize(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    if (stage == GpuStage::Fragment)
        words = patchDualSourceOutput(words);
    words = patchStorageImageFormat(words);
    {
        std::ofstream patched(output, std::ios::binary | std::ios::trunc);
        patched.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    }
    RunResult validated = run({"spirv-val", "--target-env", "vulkan1.3", output.string()});
    if (validated.status != 0) {
        result.messages = validated.output;
        return result;
    }
    result.words = std::move(words);
    result.ok = true;
    return result;
}

} // namespace Platform
