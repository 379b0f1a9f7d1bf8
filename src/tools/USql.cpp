/*
 * A window that runs typed SQL against the main connection in three ways: Open shows a SELECT's
 * rows in the grid, Exec runs one statement, and SqlProc splits a script and runs its statements
 * in order. Each run goes through timed, which writes start, end and length into status panels 1
 * to 3 even when the run throws, and each records the typed text in a history that Prior and Next
 * walk. Typed COMMIT and ROLLBACK are turned into the program's own commit or rollback, and SET
 * TRANSACTION is refused. applyControlRule runs on every text change and history move to keep
 * buttons and menu items in step.
 */
#include "USql.h"

#include "AppState.h"
#include "Clock.h"
#include "Errors.h"
#include "FbQuery.h"
#include "ScriptRunner.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UHelpers.h"
#include "URptDyn_List.h"
#include "UiServices.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QRegularExpression &commitWord()
{
    // Anchored at both ends, so it matches only a statement that is nothing but COMMIT, COMMIT
    // WORK, with or without a final semicolon, in any case; "COMMIT; SELECT 1" does not match.
    static const QRegularExpression re(QStringLiteral("^COMMIT(\\s+WORK)?\\s*;?$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &rollbackWord()
{
    static const QRegularExpression re(QStringLiteral("^ROLLBACK(\\s+WORK)?\\s*;?$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &setTransaction()
{
    static const QRegularExpression re(QStringLiteral("^SET\\s+TRANSACTION\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Collapses every run of whitespace to one space, then cuts at 200 characters: a 250-character
// statement comes back as its first 200 followed by " ...".
QString shortText(const QString &sql)
{
    QString s = sql.simplified();
    return s.size() > 200 ? s.left(200) + QStringLiteral(" ...") : s;
}


// Shared by Exec and SqlProc, so both refuse SET TRANSACTION with the same words.
const QString SetTransactionRefusal = QStringLiteral("SET TRANSACTION n'est pas accepté ici : chaque exécution a sa propre transaction.");

} // namespace

TfrmSql::TfrmSql(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmSql"));
    setWindowTitle(QStringLiteral("SQL"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Watching the viewport rather than the edit itself is what lets eventFilter catch the
    // double-click that loads a file.
    Memo1->viewport()->installEventFilter(this);
    grdSQL = new QTableView(this);
    grdSQL->setObjectName(QStringLiteral("grdSQL"));
    model = new TQueryModel(grdSQL);
    grdSQL->setModel(model);
    grdSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnOpen = CommandButton(this, "btnOpen", QStringLiteral("Open"), QString());
    btnExec = CommandButton(this, "btnExec", QStringLiteral("Exec"), QString());
    btnSqlProc = CommandButton(this, "btnSqlProc", QStringLiteral("SqlProc"), QString());
    btnPrior = CommandButton(this, "btnPrior", QStringLiteral("<"), QStringLiteral("Localiser la PPO précédente"));
    btnNext = CommandButton(this, "btnNext", QStringLiteral(">"), QStringLiteral("Localiser la PPO suivante"));
    popup = new QMenu(this);
    mnOpen = popup->addAction(QStringLiteral("Ouvrir"));
    mnExec = popup->addAction(QStringLiteral("Exécuter"));
    mnProc = popup->addAction(QStringLiteral("Processor"));
    popup->addSeparator();
    mnLoad = popup->addAction(QStringLiteral("Charger un fichier"));
    mnPrint = popup->addAction(QStringLiteral("Imprimer"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { popup->popup(mapToGlobal(p)); });
    // Panels 1 to 3: start, end and length of the last run.
    for (int i = 1; i < 4; ++i)
        statusPanel(i)->clear();

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnOpen, btnExec, btnSqlProc, btnPrior, btnNext})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Memo1, 1);
    // Stretch factors 1 and 2 give the grid twice the spare height the editor gets.
    layout->addWidget(grdSQL, 2);
    layout->addWidget(m_status);
    resize(760, 560);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmSql::Open);
    connect(mnOpen, &QAction::triggered, this, &TfrmSql::Open);
    connect(btnExec, &QPushButton::clicked, this, &TfrmSql::Exec);
    connect(mnExec, &QAction::triggered, this, &TfrmSql::Exec);
    connect(btnSqlProc, &QPushButton::clicked, this, &TfrmSql::SqlProc);
    connect(mnProc, &QAction::triggered, this, &TfrmSql::SqlProc);
    connect(btnPrior, &QPushButton::clicked, this, &TfrmSql::Prior);
    connect(btnNext, &QPushButton::clicked, this, &TfrmSql::Next);
    connect(mnLoad, &QAction::triggered, this, &TfrmSql::LoadFile);
    connect(mnPrint, &QAction::triggered, this, &TfrmSql::Print);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TfrmSql::applyControlRule);
    // Called once here because no text has been typed yet, so the run actions and both arrows
    // start disabled.
    applyControlRule();
}

void TfrmSql::applyControlRule()
{
    const bool any = !Memo1->toPlainText().trimmed().isEmpty();
    for (QPushButton *b : {btnOpen, btnExec, btnSqlProc})
        b->setEnabled(any);
    for (QAction *a : {mnOpen, mnExec, mnProc})
        a->setEnabled(any);
    // Next needs an entry after the position, Prior one before it; with an empty history both stay
    // off whatever the position.
    btnNext->setEnabled(!m_history.isEmpty() && m_position < m_history.size() - 1);
    btnPrior->setEnabled(!m_history.isEmpty() && m_position > 0);
}

void TfrmSql::remember(const QString &text)
{
    // Appended whatever the position; the position moves one step.
    m_history << text;
    // Starting from an empty history, the first run leaves size 1 and position 1, one past the
    // last index, so Prior shows that run's text and Next stays disabled.
    ++m_position;
    applyControlRule();
}

template <class F>
void TfrmSql::timed(F &&run, int pauseMs)
{
    const QTime start = Clock::timeOfDay();
    statusPanel(1)->setText(start.toString(QStringLiteral("hh:mm:ss")));
    // Captures start by reference; used on both the throwing and the normal path so the panels are
    // filled either way.
    const auto finish = [&]() {
        const QTime end = Clock::timeOfDay();
        statusPanel(2)->setText(end.toString(QStringLiteral("hh:mm:ss")));
        // The length is the seconds between the two times shown as a time of day: 10:00:05 to
        // 10:01:07 gives 00:01:02.
        statusPanel(3)->setText(QTime(0, 0).addSecs(start.secsTo(end)).toString(QStringLiteral("hh:mm:ss")));
    };
    BusyCursor busy;
    try {
        run();
    } catch (...) {
        finish();
        // The exception goes on to the caller after the end time and length are shown.
        throw;
    }
    // The pause runs only when run returns, and before finish, so it is counted in the length
    // shown.
    if (pauseMs > 0)
        ui().pause(pauseMs);
    finish();
}

void TfrmSql::Open()
{
    // The trimmed text is what runs; the untrimmed text goes into the history so Prior and Next
    // bring back exactly what was typed.
    const QString text = Memo1->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    timed([&]() {
        remember(Memo1->toPlainText());
        fb::Query q(dm().MAIN_DB);
        q.setVerbatimSql(text);
        // Open only reads: a statement that changes something goes through Exec.
        if (!q.isSelect()) {
            ShowInfoBox(QStringLiteral("Open n'exécute que les requêtes qui renvoient des lignes (SELECT) : rien n'a été exécuté.\r"
                                       "Utilisez Exec pour une autre instruction."));
            return;
        }
        fb::ResultSet rows;
        try {
            rows = q.fetchAll();
        } catch (...) {
            // A failed fetch is rolled back before the error goes up through timed, so no
            // half-read transaction stays open.
            dm().MAIN_DB.rollback();
            throw;
        }
        std::vector<GridColumn> columns;
        for (const fb::Column &c : rows.columns)
        {
            GridColumn column;
            column.field = c.name;
            column.title = c.name;
            column.width = 120;
            columns.push_back(column);
        }
        // Columns are set before the result so the model maps each result column by name to a grid
        // column titled with that name.
        model->setColumns(std::move(columns));
        model->setResult(std::move(rows));
        for (int c = 0; c < model->columnCount(); ++c)
            grdSQL->setColumnWidth(c, 120);
        // Nothing stays pending (a selectable procedure could have written).
        if (dm().MAIN_DB.hasPendingWrites())
            dm().MAIN_DB.rollback();
    });
}

void TfrmSql::Exec()
{
    const QString text = Memo1->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    timed([&]() {
        remember(Memo1->toPlainText());
        // The transaction belongs to the program: typed COMMIT and ROLLBACK go through it.
        if (commitWord().match(text).hasMatch()) {
            dm().CommitOrRestore();
            return;
        }
        if (rollbackWord().match(text).hasMatch()) {
            dm().MAIN_DB.rollback();
            return;
        }
        if (setTransaction().match(text).hasMatch()) {
            ShowInfoBox(SetTransactionRefusal);
            return;
        }
        try {
            fb::Query q(dm().MAIN_DB);
            q.setVerbatimSql(text);
            q.exec();
            q.close();
        } catch (const AppError &e) {
            // Only AppError is caught here; any other exception leaves through timed without this
            // rollback.
            dm().MAIN_DB.rollback();
            ShowErrorBox(QStringLiteral("L'instruction a échoué : rien n'a été appliqué.\r\r") + fb::engineTextOr(e));
            return;
        }
        dm().CommitOrRestore();
        // Called after every successful statement, since any statement typed here, DDL included,
        // may have run.
        dm().MAIN_DB.schemaChanged();
    });
}

void TfrmSql::SqlProc()
{
    const QString text = Memo1->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    timed(
        [&]() {
            // The untrimmed text is split so each statement keeps its place in the script.
            const QStringList statements = fb::splitScript(text);
            // A first pass over all statements: one SET TRANSACTION anywhere refuses the whole
            // script before any statement runs.
            for (const QString &s : statements)
                if (setTransaction().match(s).hasMatch()) {
                    ShowInfoBox(SetTransactionRefusal);
                    return;
                }
            fb::Connection &db = dm().MAIN_DB;
            int committed = 0; // statements made durable by the script's own COMMIT
            for (int i = 0; i < statements.size(); ++i) {
                const QString &s = statements[i];
                try {
                    if (commitWord().match(s).hasMatch()) {
                        db.commit();
                        // Counts the COMMIT itself: in a five-statement script whose third is
                        // COMMIT and whose fifth fails, committed is 3, and the rollback undoes
                        // only the fourth.
                        committed = i + 1;
                    } else if (rollbackWord().match(s).hasMatch()) {
                        db.rollback();
                    } else {
                        fb::Query q(db);
                        q.setVerbatimSql(s);
                        q.exec();
                        q.close();
                    }
                } catch (const AppError &e) {
                    db.rollback();
                    // A ROLLBACK in the script does not lower committed, since a rollback cannot
                    // undo what a COMMIT already made durable.
                    const QString applied = committed > 0
                                                ? QStringLiteral("Les instructions 1 à %1 ont été validées par le COMMIT du script ; les suivantes n'ont pas été appliquées.")
                                                      .arg(committed)
                                                : QStringLiteral("Rien n'a été appliqué.");
                    // The failing statement is reported by its 1-based number and shortened text,
                    // with what stays applied and the engine's message.
                    ShowErrorBox(QStringLiteral("L'instruction n° %1 a échoué :\r%2\r\r%3\r\r%4").arg(i + 1).arg(shortText(s), applied, fb::engineTextOr(e)));
                    // Also called on failure, because statements before a script COMMIT stay
                    // applied.
                    db.schemaChanged();
                    return;
                }
            }
            dm().CommitOrRestore();
            db.schemaChanged();
        },
        500);
}

void TfrmSql::Prior()
{
    if (m_position <= 0)
        return;
    --m_position;
    // The position moves before the text is set, so the textChanged call already sees the new
    // position; the explicit call below covers the arrows in any case.
    Memo1->setPlainText(m_history.at(m_position));
    applyControlRule();
}

void TfrmSql::Next()
{
    if (m_position >= m_history.size() - 1)
        return;
    ++m_position;
    Memo1->setPlainText(m_history.at(m_position));
    applyControlRule();
}

void TfrmSql::LoadFile()
{
    const QString file = ui().chooseOpenFile(QStringLiteral("Charger un fichier"), state().ExeFolder,
                                             QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    if (file.isEmpty())
        return;
    QFile f(file);
    QByteArray bytes;
    // A file over 10 MiB is never read: bytes stays empty while its size is above zero, which the
    // check below reports as a bad format. An empty file loads as empty text.
    if (f.open(QIODevice::ReadOnly) && f.size() <= 10 * 1024 * 1024)
        bytes = f.readAll();
    // A text file: no NUL byte; UTF-8, or else Windows-1252.
    if (f.error() != QFile::NoError || bytes.contains('\0') || (bytes.isEmpty() && f.size() > 0)) {
        ShowInfoBox(QStringLiteral("Mauvais format de fichier !"));
        return;
    }
    // Only reached when the bytes hold no NUL and the read did not fail.
    Memo1->setPlainText(FromUtf8OrWindows1252(bytes));
}

void TfrmSql::Print()
{
    PrintGridAsList(grdSQL, QStringLiteral("Listing des ..."));
}

bool TfrmSql::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LoadFile();
        // Consumed so the double-click opens the file chooser without also selecting a word.
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}
