/*
 * Passes the process arguments to ostrel::main and returns its exit status.
 */
#include "commandline.h"

int main(int argc, char **argv)
{
    return ostrel::main(argc, argv);
}
