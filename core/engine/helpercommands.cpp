#include "helpercommands.h"

// In the source written by the build step.
extern const char *const helperClientWords[HelperCommands::count];

QString HelperCommands::operator[](int index) const
{
    if (index < 0 || index >= count)
        return {};
    return QString::fromUtf8(helperClientWords[index]);
}
