// QuillonPro as the start-up tests, the tests on a real display and the benchmarks run it, with
// nobody to answer: every box answers "no" or cancel and writes its text to the error stream.
#include <programmain.h>
#include <shellmessages.h>

int main(int argc, char *argv[])
{
    ShellMessages::answerEveryBoxNo();
    return runQuillonPro(argc, argv);
}
