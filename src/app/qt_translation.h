#pragma once

#include <QStringList>

#include <string>

namespace ruvex {

// Folders searched for Qt's own translations, in order: "translations" beside
// the program (where a Windows installation ships them), then Qt's own folder.
QStringList qt_translation_folders();

// Puts Qt's own texts (file dialogs, Yes/No buttons) into the language `code`,
// replacing those of the language loaded before. Where the system holds no
// translation for `code`, Qt's texts stay English. Returns true when one was
// loaded.
bool use_qt_translation(const std::string& code);

} // namespace ruvex
