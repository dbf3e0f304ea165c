#include "abstractexplorer.h"

#include <zereztab.h>

AbstractExplorer::AbstractExplorer(ZerezTab *tab)
    : TitledWidget(tab)
    , m_tab(tab)
{ }
