#pragma once

#include <QObject>
#include <QString>

#include <set>

class QMenuBar;

namespace ruvex {

// `label` with a mnemonic (Alt+letter): an '&' before its first letter or
// digit whose lower case is not in `used`, which gains it. A label that has
// one keeps it; a lone '&' of the text is doubled so it shows as itself.
QString with_mnemonic(const QString& label, std::set<QChar>& used);

// Gives every menu of `bar` and every entry of those menus a mnemonic of its
// own within its menu, entries added later included: the labels come from the
// language table, which has none.
void keep_mnemonics(QMenuBar* bar);

} // namespace ruvex
