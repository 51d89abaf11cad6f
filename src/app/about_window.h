#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <filesystem>

class QGraphicsScene;

namespace ruvex {

// Where the About window opens: centred over the main window (frame position
// and size in `main_window`), kept on a screen of `screen` size, with an extra
// margin at the far edges.
QPoint about_position(const QRect& main_window, const QSize& screen);

// The small information window with the maker's logo: transient for its
// parent, fixed at 300 by 300, not modal.
class about_window : public QDialog {
    Q_OBJECT
public:
    static constexpr int side = 300;

    explicit about_window(QWidget* parent);

    // Loads the logo and draws it, the text block and the address block.
    // Throws Error when the picture cannot be read; nothing is drawn then.
    void draw(const std::filesystem::path& logo, const QStringList& text_block, const QStringList& address_block);

    QGraphicsScene* scene() const { return scene_; }

private:
    QGraphicsScene* scene_;
};

} // namespace ruvex
