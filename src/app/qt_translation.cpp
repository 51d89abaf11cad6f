#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace ruvex {

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The code becomes part of a file name: nothing that could leave the folder.
bool plain_code(const std::string& code)
{
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

} // namespace

QStringList qt_translation_folders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool use_qt_translation(const std::string& code)
{
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    if (!plain_code(code))
        return false;
    // qtbase holds the texts of the widgets and dialogs the window uses.
    const QString file = QStringLiteral("qtbase_") + QString::fromStdString(code) + QStringLiteral(".qm");
    for (const QString& folder : qt_translation_folders()) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file, folder) && QCoreApplication::installTranslator(translator.get())) {
            installed() = std::move(translator);
            return true;
        }
    }
    return false;
}

} // namespace ruvex
