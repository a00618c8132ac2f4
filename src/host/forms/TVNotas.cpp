/*
 * Stores and lists notes in GN_NOTAS under three values: the form, the field (or "*") and a key
 * taken from the current record. llave works out the key and raises when there is none; notas and
 * agregarNota then open a local dataset on those three values to read the rows or append one.
 * Execute puts both behind a modal window. Nothing is cached, so a call goes by the record that is
 * current when it is made.
 */
#include "TVNotas.h"

#include "CommaText.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "FormConnection.h"
#include "Glyphs.h"
#include "Usclientdataset.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The three conditions match the values agregarNota writes, so a change to one side alone hides
// existing notes. The ORDER BY is what gives the oldest-first order; no sorting happens later.
const char *const notesStatement
    = "SELECT FOR_NOTA, CAM_NOTA, LLA_NOTA, USU_NOTA, HOR_NOTA, TEX_NOTA FROM GN_NOTAS"
      " WHERE FOR_NOTA = :FOR_NOTA AND CAM_NOTA = :CAM_NOTA AND LLA_NOTA = :LLA_NOTA"
      " ORDER BY HOR_NOTA";

// The notes of one key, read through the general-purpose provider; open on return.
void openNotes(SClientDataSet &notes, SDCOMConnection *connection, const QString &form,
    const QString &field, const QString &key)
{
    if (!connection)
        throw Exception(
            QStringLiteral("Las notas no tienen conexión con el servidor de aplicaciones."));
    notes.setRemoteServer(connection);
    notes.setProviderName(QStringLiteral("DtsPGeneral"));
    notes.setSMainTable(QStringLiteral("GN_NOTAS"));
    notes.setCommandText(QString::fromLatin1(notesStatement));
    notes.params().byName(QStringLiteral("FOR_NOTA")).setAsString(form);
    notes.params().byName(QStringLiteral("CAM_NOTA")).setAsString(field);
    notes.params().byName(QStringLiteral("LLA_NOTA")).setAsString(key);
    notes.open();
}

// The table owns its items: setItem replaces and deletes the one already in the cell, so the same
// table can be filled again. Row heights are set last, when the wrapped text is in place.
void fillTable(QTableWidget &table, const QList<Nota> &notes)
{
    table.setRowCount(int(notes.size()));
    for (int row = 0; row < notes.size(); ++row) {
        const Nota &note = notes.at(row);
        table.setItem(row, 0, new QTableWidgetItem(note.usuario));
        table.setItem(row, 1,
            new QTableWidgetItem(
                QLocale::system().toString(note.hora, QStringLiteral("dd/MM/yyyy HH:mm"))));
        table.setItem(row, 2, new QTableWidgetItem(note.texto));
    }
    table.resizeRowsToContents();
}

} // namespace

TVNotas::TVNotas(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(glyphIcon(Glyph::Notes));
    setToolTip(QStringLiteral("Notas Vardel"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { guard([&] { Execute(); }); });
}

TVNotas::~TVNotas() = default;

// m_remoteServer is a QPointer, so a connection that was set and later destroyed also falls back
// to the form's.
SDCOMConnection *TVNotas::remoteServer() const
{
    return m_remoteServer ? m_remoteServer.data() : formConnection(this);
}

bool TVNotas::isForWholeRecord() const
{
    return m_campo.trimmed().isEmpty();
}

QString TVNotas::noteField() const
{
    return isForWholeRecord() ? QStringLiteral("*") : m_campo;
}

QList<const Field *> TVNotas::keyFields() const
{
    QList<const Field *> keys;
    for (const Field *field : m_dataSet->fields())
        if (field->providerFlags().testFlag(ProviderFlag::InKey))
            keys << field;
    return keys;
}

QString TVNotas::heading(const QString &key) const
{
    // Both values go into one arg call, so a "%2" inside the field name is not taken for a
    // placeholder.
    if (!isForWholeRecord())
        return QStringLiteral("Notas de %1 = %2").arg(m_campo, key);
    QStringList values;
    // Shows labels with the values instead of the stored key, for example "Notas del registro:
    // Sucursal 01, Número 25".
    for (const Field *field : keyFields())
        values << QStringLiteral("%1 %2").arg(field->displayLabel(), field->asString().trimmed());
    return QStringLiteral("Notas del registro: %1").arg(values.join(QStringLiteral(", ")));
}

QString TVNotas::llave() const
{
    // A new record in an otherwise empty dataset passes this test, so notes can be left before it
    // is posted if its key is filled in.
    if (!m_dataSet || !m_dataSet->isActive()
        || (m_dataSet->isEmpty() && m_dataSet->state() != DataSet::State::Insert))
        throw Exception(QStringLiteral("No hay un registro actual al que anotar."));
    if (isForWholeRecord()) {
        const QList<const Field *> keys = keyFields();
        if (keys.isEmpty())
            throw Exception(QStringLiteral("No se sabe qué campos identifican los registros de %1: "
                                           "no se les pueden dejar notas.")
                                .arg(m_dataSet->objectName()));
        // Key values 01 and 25 become "01,25". The text depends on which fields carry InKey and on
        // their order; changing either leaves earlier notes under a key that is no longer looked
        // up.
        QStringList values;
        for (const Field *field : keys) {
            values << field->asString().trimmed();
            if (values.last().isEmpty())
                throw Exception(QStringLiteral("El campo %1 del registro actual está vacío: "
                                               "no se le pueden dejar notas al registro.")
                                    .arg(field->displayLabel()));
        }
        return joinCommaText(values);
    }
    const QString key = m_dataSet->fieldByName(m_campo)->asString().trimmed();
    if (key.isEmpty())
        throw Exception(QStringLiteral(
            "El campo %1 del registro actual está vacío: no se le pueden dejar notas.")
                            .arg(m_dataSet->fieldByName(m_campo)->displayLabel()));
    return key;
}

QList<Nota> TVNotas::notas() const
{
    SClientDataSet notes;
    openNotes(notes, remoteServer(), m_forma, noteField(), llave());
    QList<Nota> list;
    for (notes.first(); !notes.eof(); notes.next())
        list.append({ notes.fieldByName(QStringLiteral("USU_NOTA"))->asString().trimmed(),
            notes.fieldByName(QStringLiteral("HOR_NOTA"))->asDateTime(),
            notes.fieldByName(QStringLiteral("TEX_NOTA"))->asString() });
    return list;
}

// The checks run before a dataset is opened, so a refused note costs no trip to the server. The
// time comes from this computer's clock, not the server's, and it decides the note's place in the
// list.
void TVNotas::agregarNota(const QString &texto)
{
    if (m_readOnly)
        throw Exception(
            QStringLiteral("Las notas son solo de lectura aquí: no se puede agregar una."));
    if (texto.trimmed().isEmpty())
        throw Exception(QStringLiteral("La nota está vacía."));
    if (m_codiUsua.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("No se sabe qué usuario deja la nota: falta el código de usuario."));
    // Taken once, so the query and the new row use the same key.
    const QString key = llave();
    SClientDataSet notes;
    openNotes(notes, remoteServer(), m_forma, noteField(), key);
    notes.append();
    notes.fieldByName(QStringLiteral("FOR_NOTA"))->setAsString(m_forma);
    notes.fieldByName(QStringLiteral("CAM_NOTA"))->setAsString(noteField());
    notes.fieldByName(QStringLiteral("LLA_NOTA"))->setAsString(key);
    notes.fieldByName(QStringLiteral("USU_NOTA"))->setAsString(m_codiUsua.trimmed());
    notes.fieldByName(QStringLiteral("HOR_NOTA"))->setAsDateTime(QDateTime::currentDateTime());
    notes.fieldByName(QStringLiteral("TEX_NOTA"))->setAsString(texto);
    notes.postAndApply();
}

void TVNotas::Execute()
{
    // Raises before a window is built when there is no record to annotate.
    const QString key = llave();
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("NotasDialog"));
    dialog.setWindowTitle(
        m_tituloForma.trimmed().isEmpty() ? QStringLiteral("Notas Vardel") : m_tituloForma);

    auto *title = new QLabel(heading(key), &dialog);
    title->setObjectName(QStringLiteral("LblNotas"));
    auto *table = new QTableWidget(0, 3, &dialog);
    table->setObjectName(QStringLiteral("TblNotas"));
    table->setHorizontalHeaderLabels(
        { QStringLiteral("Usuario"), QStringLiteral("Fecha"), QStringLiteral("Nota") });
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->setColumnWidth(0, 80);
    table->setColumnWidth(1, 120);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("TxtNota"));
    text->setPlaceholderText(QStringLiteral("Escriba aquí una nota nueva"));
    text->setMaximumHeight(80);
    auto *buttons = new QDialogButtonBox(&dialog);
    // ActionRole does not close the window, so several notes can be added in a row.
    QPushButton *add = buttons->addButton(QStringLiteral("Agregar"), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("BtnAgregar"));
    buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The text is cleared only after the note was stored: if agregarNota raises, guard shows the
    // error and the typed text stays. Reading the notes again also brings in those other users
    // added meanwhile.
    QObject::connect(add, &QPushButton::clicked, &dialog, [this, text, table] {
        guard([&] {
            agregarNota(text->toPlainText());
            text->clear();
            fillTable(*table, notas());
        });
    });

    if (m_readOnly) {
        text->setReadOnly(true);
        text->setEnabled(false);
        text->setPlaceholderText(QStringLiteral("Solo lectura: no se pueden agregar notas."));
        add->setEnabled(false);
    }

    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(title);
    layout->addWidget(table);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(560, 380);
    // Runs before exec, so a failure to read the notes reaches the caller and no window appears.
    fillTable(*table, notas());
    // The timer fires once exec runs the event loop, when the window is up; a signal emitted here
    // directly would come before it is shown.
    QTimer::singleShot(0, &dialog, [this, &dialog] { emit notesDialogShown(&dialog); });
    dialog.exec();
}
