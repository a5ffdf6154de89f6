// A file manager's part in a drag, for the screen tests: a small window at a given place
// that, pressed with the left button, drags the given files (as text/uri-list, through the
// desktop's drag protocol) until the button goes up. It prints what the target answered
// ("copy", or "none" when the drop was refused or failed) and ends once the target has
// fetched the files and said it is done with the drop.
//
//   tarvok2-drag-source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls(std::move(urls))
    {
        setWindowTitle("drag source");
        setFixedSize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x20, 0x80, 0x40));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || started)
            return;
        started = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls);
        drag->setMimeData(data);
        // exec() returns once the drop has been sent to another program, which then asks for
        // the files: the drag stays alive (it holds them) until that program says it has
        // finished, or the toolkit gives up on it. Leaving before then takes the files away
        // from under the drop.
        QObject::connect(drag, &QObject::destroyed, qApp, &QApplication::quit, Qt::QueuedConnection);
        const Qt::DropAction answer = drag->exec(Qt::CopyAction);
        std::printf("%s\n", answer == Qt::CopyAction ? "copy" : "none");
        std::fflush(stdout);
        // A drop refused before it was sent has nothing to wait for.
        QTimer::singleShot(answer == Qt::CopyAction ? 10000 : 0, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> urls;
    bool started = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tarvok2-drag-source X Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.move(QString(argv[1]).toInt(), QString(argv[2]).toInt());
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
