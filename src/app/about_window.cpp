/*
 * Computes where the small information window opens, builds its empty canvas and fills that canvas
 * with a picture and two blocks of text. The constructor makes the scene exactly as large as the
 * window, so the fixed coordinates used by draw are window pixels. Drawing is a separate step
 * because it can fail on the picture, and it adds to the scene without clearing it, so it belongs
 * once to each window. about_position only calculates; moving the window is left to its caller.
 */
#include "app/about_window.h"

#include "platform/error.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvex {

QPoint about_position(const QRect& main_window, const QSize& screen)
{
    // A main window at 100,100 sized 800 by 600 has its centre at 500,400, which puts the corner
    // at 350,250.
    const int cx = main_window.x() + main_window.width() / 2;
    const int cy = main_window.y() + main_window.height() / 2;
    int x = std::max(cx - about_window::side / 2, 0);
    int y = std::max(cy - about_window::side / 2, 0);
    // The margin applies only once the limit is passed: on a screen 1080 high, y = 780 stays,
    // while 781 becomes 760.
    if (y > screen.height() - about_window::side)
        y = screen.height() - about_window::side - 20;
    if (x > screen.width() - about_window::side)
        x = screen.width() - about_window::side - 10;
    return {x, y};
}

about_window::about_window(QWidget* parent) : QDialog(parent), scene_(new QGraphicsScene(this))
{
    // The window deletes itself on closing, so it must be created with new, and pointers to it or
    // its scene end there.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    setSizeGripEnabled(false);

    scene_->setSceneRect(0, 0, side, side);
    auto* view = new QGraphicsView(scene_, this);
    view->setObjectName(QStringLiteral("about_canvas"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

namespace {

// Each line centred on `centre.x()`, the block as a whole centred on `centre`.
void add_centred_lines(QGraphicsScene* scene, const QStringList& lines, QPointF centre)
{
    const QFontMetricsF metrics(scene->font());
    const qreal step = metrics.lineSpacing();
    qreal top = centre.y() - step * lines.size() / 2;
    for (const QString& line : lines) {
        auto* item = scene->addSimpleText(line);
        item->setPos(centre.x() - item->boundingRect().width() / 2, top);
        top += step;
    }
}

} // namespace

void about_window::draw(const std::filesystem::path& logo, const QStringList& text_block,
                        const QStringList& address_block)
{
    // the bytes first: a FIFO in the picture's place must not stall the window
    const std::string bytes = platform::read_regular_file(logo);
    QByteArray encoded(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The buffer works on encoded without copying it, and the reader on the buffer, so this order
    // of declaration keeps each alive for its user.
    QBuffer buffer(&encoded);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error({platform::path_to_utf8(logo.filename())},
                    "cannot read the picture: " + reader.errorString().toStdString());

    // The scene is first touched here, after the last throw, which keeps it empty on failure.
    auto* picture = scene_->addPixmap(QPixmap::fromImage(image));
    picture->setPos(side / 2.0 - image.width() / 2.0, 60 - image.height() / 2.0);
    add_centred_lines(scene_, text_block, {side / 2.0, 160});
    add_centred_lines(scene_, address_block, {side / 2.0, 230});
}

} // namespace ruvex
