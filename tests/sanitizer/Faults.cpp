// Faults the sanitizer build reports, one by name: "overflow", a signed sum
// that overflows (undefined behaviour); "heap", a read past a heap block (an
// address fault). Without a name it ends at once, with 0.
#include <climits>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 0;
    // Values the compiler cannot know, so that no check is folded away.
    if (std::strcmp(argv[1], "overflow") == 0) {
        volatile int most = INT_MAX;
        const int sum = most + (argc - 1);
        most = sum;
        return 0;
    }
    if (std::strcmp(argv[1], "heap") == 0) {
        int* block = new int[argc];
        const int past = block[argc];
        delete[] block;
        return past == 0 ? 0 : 2;
    }
    return 0;
}
