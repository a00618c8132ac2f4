#pragma once

// What every lookup test needs: a seeded database behind the module's application server, the
// lookup dialog, a lookup button tied to the server, a rules dataset to receive values, and the
// messages and errors the dialog would have shown, caught instead of blocking.

#include "DLLUFORM.h"
#include "Exceptions.h"
#include "Field.h"
#include "LookupMessages.h"
#include "SDCOMConnection.h"
#include "ShownErrors.h"
#include "TVPField.h"
#include "TestDatabase.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace LookupTest {

struct Message {
    LookupMessageKind kind;
    QString text;
};

class Fixture {
public:
    explicit Fixture(VardelTest::TestDatabase &database)
        : m_database(&database.database())
    {
        database.applyToLoginGlobals();
        connection.setServerGUID(VNmIcimpDmr::classId());
        connection.setServerName(VNmIcimpDmr::programId());
        button.setObjectName(QStringLiteral("VPFldcod_cuen"));
        button.setRemoteServer(&connection);
        setLookupMessageSink([this](LookupMessageKind kind, const QString &text) {
            messages.append({ kind, text });
        });
    }

    ~Fixture()
    {
        setLookupMessageSink({});
        rules.close();
        rules.setRemoteServer(nullptr);
    }

    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    // The account lookup as the maintenance form's button carries it, on `company`. Like the
    // form's, the statements end in their WHERE condition, which the empty run extends; rows come
    // in the order the demo inserted them.
    void accountLookup(int company, const QString &destination = QStringLiteral("cod_cuen"))
    {
        button.setSql(
            { QStringLiteral("select cod_cuen, nom_cuen"), QStringLiteral("from nm_ctaco"),
                QStringLiteral("where cod_empr = ") + QString::number(company) });
        button.setVariables({ QStringLiteral("cod_cuen") });
        button.setDestino({ destination });
        button.setTitulo(QStringLiteral(" Lista de Cuentas Contables"));
        button.setTitulos({ QStringLiteral("Código"), QStringLiteral("Nombre") });
    }

    // The expense lookup: a numeric code column first.
    void expenseLookup(int company)
    {
        button.setSql({ QStringLiteral("select cod_gast, nom_gast, tip_gast"),
            QStringLiteral("from nm_gacon"),
            QStringLiteral("where cod_empr = ") + QString::number(company) });
        button.setVariables({ QStringLiteral("cod_gast") });
        button.setDestino({ QStringLiteral("cod_gast") });
        button.setTitulo(QStringLiteral(" Lista de Gastos"));
        button.setTitulos(
            { QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Tipo") });
    }

    // The concept lookup: numeric codes 1..6 and 20..22 of the demo, by code.
    void conceptLookup(int company)
    {
        button.setSql({ QStringLiteral("select cod_conc, nom_conc, tip_conc"),
            QStringLiteral("from nm_conce"),
            QStringLiteral("where cod_empr = ") + QString::number(company) });
        button.setVariables({ QStringLiteral("cod_conc") });
        button.setDestino({ QStringLiteral("cod_conc") });
        button.setTitulo(QStringLiteral(" Lista de Conceptos"));
        button.setTitulos(
            { QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Tipo") });
    }

    // Opens the rules of company 1 as the button's target; `edit` puts the first in edit mode.
    void openRules(bool edit)
    {
        rules.setObjectName(QStringLiteral("QryNmIcimp"));
        rules.setRemoteServer(&connection);
        rules.setProviderName(QStringLiteral("DtsPNmIcimp"));
        rules.setSql({ QStringLiteral("SELECT * FROM NM_ICIMP WHERE COD_EMPR = 1"),
            QStringLiteral("ORDER BY COD_CONC, COD_GAST, TIP_CONC") });
        rules.open();
        if (edit)
            rules.edit();
        button.setDataSet(&rules);
    }

    // Runs the button's lookup; `action` runs once the dialog waits for the user (after any
    // dialog it opened first has gone), and whatever it leaves open is closed with Cancel.
    // Returns what MostrarCaptura returned.
    bool runLookup(const std::function<void(TCaptura &)> &action)
    {
        QPointer<TCaptura> shown = &dialog;
        bool reached = false;
        QTimer waiting;
        waiting.setInterval(10);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&waiting, &QTimer::timeout, &dialog, [&] {
            if (!shown)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (modal != shown.data()) {
                // Never leave a test waiting on a dialog nobody answers.
                if (clock.elapsed() > 20000 && modal) {
                    qWarning("Closing a modal dialog the test did not answer: %s",
                        qPrintable(modal->objectName()));
                    modal->close();
                }
                return;
            }
            waiting.stop();
            reached = true;
            action(*shown);
            if (shown && shown->isVisible())
                shown->reject();
        });
        waiting.start();
        const bool result = dialog.MostrarCaptura(&button);
        if (!reached)
            qWarning("The lookup dialog was not waiting for the user when the test meant to act");
        return result;
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Message &message : messages)
            texts << message.text;
        return texts;
    }

    void execute(const QString &statement)
    {
        QSqlQuery query(database().connection());
        if (!query.exec(statement))
            QFAIL(qPrintable(statement));
    }

    Database &database() { return *m_database; }

    SDCOMConnection connection;
    TCaptura dialog;
    TVPField button;
    SClientDataSet rules;
    QList<Message> messages;
    VardelTest::ShownErrors errors;

private:
    Database *m_database;
};

inline QString currentText(TCaptura &dialog, const QString &field)
{
    return dialog.CdsTmp()->fieldByName(field)->asString();
}

} // namespace LookupTest
