/*
 * Asks for a database and a password and tries the connection while the dialog is still open. The
 * connect button runs attempt(), which checks the text, tries the login and either stores the
 * results and accepts, or shows the problem and leaves the dialog open for another try. The login,
 * password and level mean something only after attempt() has returned true.
 */
#include "ConnectionDialog.h"

#include "CommandLine.h"
#include "ConnectionOpener.h"
#include "Exceptions.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The database as the messages name it, before anything is tried.
QString describe(const ConnectionSettings &settings)
{
    // The description serves only to word a message, so settings that raise an Exception here get
    // a general phrase instead of stopping the prompt.
    try {
        return settings.dialect().opener(settings)->description();
    } catch (const Exception &) {
        return QStringLiteral("la base de datos");
    }
}

} // namespace

ConnectionDialog::ConnectionDialog(UserSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_databaseEdit(new QLineEdit(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("DlgConectar"));
    setWindowTitle(QStringLiteral("Conectar a una base de datos"));
    m_databaseEdit->setObjectName(QStringLiteral("EdtBaseDatos"));
    m_databaseEdit->setPlaceholderText(QStringLiteral("postgresql://ROL@SERVIDOR/BASE"));
    m_databaseEdit->setMinimumWidth(380);
    m_passwordEdit->setObjectName(QStringLiteral("EdtContrasena"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setPlaceholderText(
        QStringLiteral("vacía: la del archivo de contraseñas, si la tiene"));
    m_message->setObjectName(QStringLiteral("LblMensaje"));
    m_message->setWordWrap(true);
    // Messages can carry text from outside the dialog; with automatic detection QLabel could
    // render any tags in it as formatting.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Base de datos:"), m_databaseEdit);
    fields->addRow(QStringLiteral("&Contraseña:"), m_passwordEdit);
    auto *explanation = new QLabel(
        QStringLiteral("La contraseña no se guarda: se usa solo para esta conexión."), this);
    explanation->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    m_connect = buttons->addButton(QStringLiteral("C&onectar"), QDialogButtonBox::AcceptRole);
    m_connect->setObjectName(QStringLiteral("BtnConectar"));
    m_connect->setDefault(true);
    QPushButton *cancel
        = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    // The click goes to attempt() and the box's accepted signal is left unconnected, so pressing
    // the button does not close the dialog unless the connection works.
    connect(m_connect, &QPushButton::clicked, this, [this] { attempt(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(explanation);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
}

ConnectionDialog::~ConnectionDialog()
{
    // What was typed goes with the dialog.
    m_passwordEdit->clear();
}

void ConnectionDialog::setDatabase(const QString &database)
{
    m_databaseEdit->setText(database);
}

void ConnectionDialog::say(const QString &text, const QString &details)
{
    m_message->setText(text);
    // With no details the empty string also removes the tooltip of the previous message.
    m_message->setToolTip(details);
}

QString ConnectionDialog::message() const
{
    return m_message->text();
}

void ConnectionDialog::showProblem(const ConnectionCheck &check, const DatabaseLogin &login)
{
    // A password that is needed is asked for, not reported as an error, so the check's own message
    // is not shown. The settings are built without a password because they only name the database.
    if (check.problem == ConnectionProblem::PasswordNeeded) {
        const ConnectionSettings settings = CommandLine::connectionSettings(login, QString());
        say(ConnectionTerms::passwordPrompt(login.user, describe(settings)));
        m_passwordEdit->setFocus();
        return;
    }
    say(check.message, check.details);
    if (check.problem == ConnectionProblem::WrongPassword) {
        // A rejected password is erased so that the next try starts from an empty field. The other
        // problems keep it and send the user to the database field.
        m_passwordEdit->clear();
        m_passwordEdit->setFocus();
    } else {
        m_databaseEdit->setFocus();
    }
}

bool ConnectionDialog::attempt()
{
    const QString database = m_databaseEdit->text().trimmed();
    if (database.isEmpty()) {
        say(QStringLiteral("Escriba la base de datos: postgresql://ROL@SERVIDOR/BASE, o "
                           "sqlite:ARCHIVO de un archivo que exista."));
        m_databaseEdit->setFocus();
        return false;
    }
    DatabaseLogin login;
    QString error;
    if (!CommandLine::parseExistingDatabase(database, login, error)) {
        // The parser words its errors for the command line. The prefix is six characters long,
        // counting its space, and names an option that the dialog does not have.
        if (error.startsWith(QStringLiteral("--db: ")))
            error.remove(0, 6);
        say(QStringLiteral("La base de datos no se entiende: %1.").arg(error));
        m_databaseEdit->setFocus();
        return false;
    }
    // Unlike the database, the password is not trimmed, since spaces may be part of it.
    const QString password = m_passwordEdit->text();
    // Qt keeps override cursors on a stack, so this one has to be restored before the returns
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConnectionCheck check
        = ConnectionCheck::attempt(CommandLine::connectionSettings(login, password));
    QApplication::restoreOverrideCursor();
    if (!check.succeeded()) {
        showProblem(check, login);
        return false;
    }
    // Nothing is stored before this point, so a failed try leaves the getters as they were.
    m_database = database;
    m_login = login;
    m_password = password;
    m_level = check.level;
    m_passwordEdit->clear();
    // Failing to save the settings does not undo a connection that works: the dialog is accepted
    // all the same, and the caller finds the reason in settingsError().
    if (m_settings && !m_settings->setDatabase(database, m_settingsError))
        say(m_settingsError);
    accept();
    return true;
}
