/*
 * Keeps one process-wide pointer to whoever is told of the upgrade's progress; a scope swaps its
 * own in and restores the previous one, so scopes must nest.
 */
#include "UpgradeProgress.h"

namespace {

UpgradeProgress *installed = nullptr;

} // namespace

UpgradeProgress *UpgradeProgress::current()
{
    return installed;
}

void UpgradeProgress::setCurrent(UpgradeProgress *progress)
{
    installed = progress;
}

UpgradeProgressScope::UpgradeProgressScope(UpgradeProgress &progress)
    : m_previous(UpgradeProgress::current())
{
    UpgradeProgress::setCurrent(&progress);
}

UpgradeProgressScope::~UpgradeProgressScope()
{
    UpgradeProgress::setCurrent(m_previous);
}
