#include "ShellWindow.h"

#include "Exceptions.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const char16_t *text(const QString &string)
{
    return reinterpret_cast<const char16_t *>(string.utf16());
}
} // namespace

ShellWindow::ShellWindow(const ModuleEntryPoints &module, QWidget *parent)
    : QWidget(parent)
    , m_module(module)
    , m_caption(new QLabel(this))
    , m_area(new QWidget(this))
    , m_quit(new QAction(QStringLiteral("&Salir"), this))
    , m_connect(new QAction(QStringLiteral("&Conectar a…"), this))
{
    m_connect->setObjectName(QStringLiteral("ConectarA"));
    m_connect->setEnabled(false);
    // Later, not inside the menu's own event: the switch frees the form and the menu with it.
    connect(
        m_connect, &QAction::triggered, this,
        [this] {
            if (!m_connector)
                return;
            const std::optional<ModuleLogin> chosen = m_connector(m_login);
            QString error;
            if (chosen && !switchTo(*chosen, error) && !error.isEmpty())
                showError(error);
        },
        Qt::QueuedConnection);

    m_quit->setObjectName(QStringLiteral("Salir"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Later, not inside the menu's own event: closing frees the form and the menu with it.
    connect(m_quit, &QAction::triggered, this, &QWidget::close, Qt::QueuedConnection);
    // The key works even when the form brings no menu to hold the command.
    addAction(m_quit);

    setWindowTitle(QStringLiteral("Vardel"));
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setContentsMargins(8, 4, 8, 4);
    m_caption->setAutoFillBackground(true);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 128));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(palette);
    QFont font = m_caption->font();
    font.setBold(true);
    m_caption->setFont(font);

    m_area->setObjectName(QStringLiteral("moduleArea"));
    m_area->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_area, 1);
}

ShellWindow::~ShellWindow()
{
    unload();
}

void ShellWindow::setConnector(Connector connector)
{
    m_connector = std::move(connector);
    m_connect->setEnabled(bool(m_connector));
}

bool ShellWindow::switchTo(const ModuleLogin &login, QString &error)
{
    // The form may hold typed work: it is asked first, and may stay.
    if (m_loaded && m_form && !m_form->close())
        return false;
    const ModuleLogin previous = m_login;
    unload();
    if (load(login, error))
        return true;
    unload();
    QString again;
    if (!load(previous, again)) {
        error += QStringLiteral("\nTampoco se pudo volver a la base de datos anterior: ") + again;
        return false;
    }
    error = QStringLiteral("No se pudo abrir la pantalla con la base de datos elegida: %1\n"
                           "Sigue abierta la anterior.")
                .arg(error);
    return false;
}

bool ShellWindow::load(const ModuleLogin &login, QString &error)
{
    m_login = login;
    const uintptr_t handle = m_module.VOpLoadDllW(0, text(login.protocol), text(login.alias),
        text(login.server), text(login.user), text(login.password), text(login.company),
        text(login.params), text(login.versionAndDate));
    // The module holds objects even after a failed load; they go at unload.
    m_loaded = true;
    if (handle == 0) {
        error = QStringLiteral("El módulo no se pudo cargar.");
        return false;
    }
    QWidget *form = QWidget::find(WId(handle));
    if (!form) {
        error = QStringLiteral(
            "El identificador de ventana %1 que dio el módulo no es de ninguna ventana de este "
            "proceso.")
                    .arg(handle);
        return false;
    }
    embed(form);
    return true;
}

void ShellWindow::embed(QWidget *form)
{
    m_form = form;
    const QSize size = form->size();
    m_caption->setText(form->windowTitle());
    setWindowTitle(form->windowTitle());
    connect(form, &QWidget::windowTitleChanged, this, [this](const QString &title) {
        m_caption->setText(title);
        setWindowTitle(title);
    });
    if (auto *fileMenu = form->findChild<QMenu *>(QStringLiteral("Archivo1"))) {
        fileMenu->addSeparator();
        fileMenu->addAction(m_connect);
        fileMenu->addAction(m_quit);
    }
    form->setParent(m_area, Qt::Widget);
    form->move(0, 0);
    form->show();
    m_area->setMinimumSize(1, 1);
    resize(size.width(), size.height() + m_caption->sizeHint().height());
}

void ShellWindow::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_module.VOpUnLoadDll();
}

QImage ShellWindow::render()
{
    // Headless, Qt's offscreen platform keeps the pixels it last showed: taking them spares
    // painting the whole screen a second time. A window system's screen may hold other windows
    // on top.
    if (QGuiApplication::platformName() == u"offscreen" && isVisible()) {
        if (QScreen *screen = this->screen()) {
            const QImage shown = screen->grabWindow(winId()).toImage();
            if (shown.size() == size() * devicePixelRatio())
                return shown;
        }
    }
    return grab().toImage();
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    // The form may hold typed work: it is asked first, and may keep the window open.
    if (m_loaded && m_form && !m_form->close()) {
        event->ignore();
        return;
    }
    unload();
    QWidget::closeEvent(event);
}

bool ShellWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize && m_loaded && m_form)
        m_module.CambiarTamano(m_area->width(), m_area->height());
    return QWidget::eventFilter(watched, event);
}
