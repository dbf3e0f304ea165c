/*
 * Hands the command line to runQuillonPro and returns its result.
 */
#include "programmain.h"

int main(int argc, char *argv[])
{
    return runQuillonPro(argc, argv);
}
