// Stands in for a user tool in the tests: writes its working folder and every argument,
// one a line, to the file named by TQ_RECORD_ARGS (renamed into place when complete).

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    const char* target = std::getenv("TQ_RECORD_ARGS");
    if (target == nullptr)
        return 1;
    const std::string partial = std::string(target) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    std::filesystem::rename(partial, target);
    return 0;
}
