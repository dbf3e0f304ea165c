#include "hashspinbox.h"

#include <cstdlib>

HashSpinBox::HashSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
}

void HashSpinBox::stepBy(int steps)
{
    if (steps == 0)
        return;
    const int current = value();
    const int maximum = this->maximum();
    const bool single = std::abs(steps) == 1;
    // Candidates in increasing order: 1, 1, 2, 3, 4, 6, 8, 12, ... below the maximum
    // (page steps: powers of two only). The doubling stays in range for maxima up to 2^30.
    int below = -1;
    for (int power = 1; power < maximum; power *= 2) {
        for (int candidate : {power, single ? power + power / 2 : power}) {
            if (steps > 0 && candidate > current) {
                setValue(candidate);
                return;
            }
            if (steps < 0 && candidate < current)
                below = candidate;
        }
    }
    if (steps < 0 && below >= 0)
        setValue(below);
}
