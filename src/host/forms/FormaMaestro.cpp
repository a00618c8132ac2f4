#include "FormaMaestro.h"

#include "Exceptions.h"
#include "Ugnnorma.h"

#include <QKeyEvent>

TfrmFormaMaestro::TfrmFormaMaestro(QObject *owner)
    : QWidget(qobject_cast<QWidget *>(owner))
{
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);
}

TfrmFormaMaestro::~TfrmFormaMaestro() = default;

void TfrmFormaMaestro::CambiarTamano(int width, int height)
{
    resize(width, height);
}

void TfrmFormaMaestro::CambiarAltura(int height)
{
    resize(width(), height);
}

void TfrmFormaMaestro::FormCreate(QObject *)
{ }

void TfrmFormaMaestro::FormKeyPress(QObject *, QChar &)
{ }

void TfrmFormaMaestro::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() != 1) {
        QWidget::keyPressEvent(event);
        return;
    }
    QChar key = text.front();
    guard([&] { FormKeyPress(this, key); });
    if (key.isNull())
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
