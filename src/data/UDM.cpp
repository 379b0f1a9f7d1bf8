/*
 * TDM holds the program's main connection, MAIN_DB, and the services built on it: opening the
 * year's database (creating the file first when it is missing), bringing an older schema up to
 * date, user rights, balances, grid layouts, and the forced log-off requested through the
 * DISCONNECT event. OpenYearDatabase is the entry point. It closes any connection, creates the
 * file if needed, opens it, runs UpgradeSchema, reads the rights into m_secur and listens for
 * DISCONNECT. The shared AppState gets its DatabaseConnected flag set here and cleared by
 * onConnectionLost. Several methods commit or roll back MAIN_DB's current transaction, so whatever
 * a caller has written but not committed goes with them.
 */
#include "UDM.h"

#include "Labels.h"
#include "Passwords.h"
#include "ScriptRunner.h"
#include "SqlText.h"
#include "TextUtil.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes a rename in the folder durable.
void syncFolder(const QString &folder)
{
    // Opening the folder read-only and calling fsync on it flushes its entries, so the rename done
    // in CreateDatabase survives a crash. A folder that cannot be opened is skipped without an
    // error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Paths that begin with ":/" name Qt resources built into the program. A missing resource raises
// an AppError that names the path.
QString resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Script introuvable : %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Indexes the balance services rely on; existing databases gain them at their next opening.
const char *const kServiceIndexes[][2] = {
    {"IDX_F_RECETTE_DET_DATE", "CREATE INDEX IDX_F_RECETTE_DET_DATE ON F_RECETTE (ID_DET, DATE_REC)"},
    {"IDX_F_DEPENSE_DET_DATE", "CREATE INDEX IDX_F_DEPENSE_DET_DATE ON F_DEPENSE (ID_DET, DATE_DEP)"},
    {"IDX_F_SORTIE_DET", "CREATE INDEX IDX_F_SORTIE_DET ON F_SORTIE (ID_DET)"},
    {"IDX_F_MVT_CPT", "CREATE INDEX IDX_F_MVT_CPT ON F_MVT (TYPE_CPT, TYPE_MVT, DATE_MVT)"},
    {"IDX_F_TRANS_FONDS_REC", "CREATE INDEX IDX_F_TRANS_FONDS_REC ON F_TRANS_FONDS (CPT_REC, DATE_MVT)"},
    {"IDX_F_TRANS_FONDS_DEP", "CREATE INDEX IDX_F_TRANS_FONDS_DEP ON F_TRANS_FONDS (CPT_DEP, DATE_MVT)"},
    // The listings: a period, newest first.
    {"IDX_F_RECETTE_DATE_DESC", "CREATE DESCENDING INDEX IDX_F_RECETTE_DATE_DESC ON F_RECETTE (DATE_REC)"},
    {"IDX_F_DEPENSE_DATE_DESC", "CREATE DESCENDING INDEX IDX_F_DEPENSE_DATE_DESC ON F_DEPENSE (DATE_DEP)"},
    // One movement or transfer and its breakdown (the tables have no key).
    {"IDX_F_MVT_ID", "CREATE INDEX IDX_F_MVT_ID ON F_MVT (ID_MVT)"},
    {"IDX_F_TRANS_FONDS_ID", "CREATE INDEX IDX_F_TRANS_FONDS_ID ON F_TRANS_FONDS (ID_MVT)"},
    {"IDX_F_MONEY_MVT", "CREATE INDEX IDX_F_MONEY_MVT ON F_MONEY (ID_MVT, TYPE_MVT)"},
};

} // namespace

QString SchemaScript()
{
    return resourceText(QStringLiteral(":/schema/SchemaScript.sql"));
}

QString WilayaSeed()
{
    return resourceText(QStringLiteral(":/schema/WilayaSeed.sql"));
}

TDM::TDM(AppState &state, bool openNow, QObject *parent)
    : QObject(parent), m_state(state)
{
    // The signal is connected before any open, so a loss during the first opening is already
    // reported. With openNow false, the caller must call OpenYearDatabase itself.
    connect(&MAIN_DB, &fb::Connection::connectionLost, this, &TDM::onConnectionLost);
    if (openNow)
        OpenYearDatabase();
}

TDM::~TDM()
{
    // Errors from closing are swallowed because the destructor must not throw.
    try {
        Disconnect();
    } catch (...) {
    }
}

fb::ConnectParams TDM::connectParams(const QString &path) const
{
    fb::ConnectParams p;
    p.path = path;
    p.user = m_state.DatabaseUser;
    p.password = m_state.DatabasePassword;
    // The engine follows the edition: the server in the network edition, the embedded engine
    // otherwise. The same user and password are used for every file.
    p.engine = m_state.NetworkEdition ? fb::Engine::Server : fb::Engine::Embedded;
    return p;
}

// Commits MAIN_DB's current transaction. On failure it rolls back, ignoring a failed rollback,
// tells the user, and returns false so the caller knows nothing was saved.
bool TDM::CommitOrRestore()
{
    try {
        MAIN_DB.commit();
        return true;
    } catch (const fb::Error &e) {
        try {
            MAIN_DB.rollback();
        } catch (const fb::Error &) {
        }
        ShowNotSaved(e);
        return false;
    }
}

// Same as above for an explicit Transaction; here the rollback is not wrapped, so an error from it
// propagates.
bool TDM::CommitOrRestore(fb::Transaction &transaction)
{
    try {
        transaction.commit();
        return true;
    } catch (const fb::Error &e) {
        transaction.rollback();
        ShowNotSaved(e);
        return false;
    }
}

void TDM::ShowNotSaved(const AppError &e)
{
    // A lost connection has been announced by the data module already.
    if (!fb::isLostConnection(e))
        ShowErrorBox(e.message() + QStringLiteral("\rLes informations n'ont pas été enregistrées ! Elles ont été restaurées."));
}

int TDM::NextId(const QString &generator)
{
    // GEN_ID(g, 1) advances the generator and returns its new value outside the transaction, so a
    // number taken is not given back even if the row is never saved. The result is 0 when no row
    // comes back. The generator name passes sqlName before it is spliced in.
    const auto row = MAIN_DB.cachedRow(QStringLiteral(" SELECT GEN_ID(%1, 1) AS NUM FROM  RDB$DATABASE").arg(fb::sqlName(generator)));
    return row.empty() ? 0 : row[0].toInt();
}

// Each statement is committed on its own. A failure, such as an ALTER on a column that already
// exists, rolls back only that statement, and false lets the caller tell the two cases apart.
bool TDM::quietExecute(const QString &sql)
{
    try {
        MAIN_DB.execute(sql);
        MAIN_DB.commit();
        return true;
    } catch (const fb::Error &) {
        try {
            MAIN_DB.rollback();
        } catch (const fb::Error &) {
        }
        return false;
    }
}

void TDM::UpgradeSchema()
{
    // Every step here is rerun at each opening, and quietExecute ignores failures, so a step
    // already done simply fails without a message.
    quietExecute(QStringLiteral("CREATE TABLE F_OPER(        MM ID_SMALLINT_NOT_NULL NOT NULL,        "
                                "NO_OPER ID_SMALLINT_NOT_NULL NOT NULL,        DATE_EXP DATE_1,         "
                                "CONSTRAINT PK_F_OPER_1 PRIMARY KEY (MM,NO_OPER)); "));
    const bool monthAdded = quietExecute(QStringLiteral("ALTER TABLE F_DEPENSE ADD MM SMALLINT"));
    quietExecute(QStringLiteral("ALTER TABLE F_DEPENSE ADD NUM SMALLINT"));
    // On a year that already has F_DEPENSE.MM, that ALTER fails, monthAdded is false, and the
    // existing month and number values are left alone instead of being reset to 0.
    if (monthAdded)
        quietExecute(QStringLiteral("UPDATE F_DEPENSE SET MM=0, NUM=0"));

    hashClearPasswords();
    upgradeUpdateTriggers();

    buildServiceIndexes();
    refreshIndexStatistics();
}

void TDM::upgradeUpdateTriggers()
{
    // Years made before the update triggers followed a change of detainee, or
    // before a missing amount or balance counted 0 (it used to null the
    // balance for good), get the creation script's triggers.
    for (const char *trigger : {"F_RECETTE_AI0", "F_RECETTE_AU0", "F_RECETTE_BD_1", "F_DEPENSE_AI0", "F_DEPENSE_AU0", "F_DEPENSE_BD0"}) {
        const fb::Value source = MAIN_DB.selectValue(
            QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NAME"), {{"NAME", QString::fromLatin1(trigger)}});
        // A trigger is left as it is when it is absent or when its source already holds the
        // COALESCE form; otherwise its statement is taken from the creation script.
        if (source.isNull() || source.toString().contains(QLatin1String("COALESCE(NEW_SOLDE, 0)")))
            continue;
        const QString head = QStringLiteral("CREATE TRIGGER ") + QLatin1String(trigger) + QLatin1Char(' ');
        for (const QString &statement : fb::splitScript(SchemaScript()))
            if (statement.startsWith(head)) {
                fb::Transaction transaction(MAIN_DB);
                // CREATE OR ALTER replaces the trigger in place and keeps the rest of the script's
                // statement, everything after "CREATE TRIGGER ", unchanged.
                MAIN_DB.execute(QStringLiteral("CREATE OR ALTER TRIGGER ") + statement.mid(QStringLiteral("CREATE TRIGGER ").size()));
                transaction.commit();
            }
    }
}

void TDM::buildServiceIndexes()
{
    QStringList missing;
    // The names are looked up first so that the progress box appears only when there is something
    // to build. Each missing index is created in its own committed statement, so one failure does
    // not stop the others.
    for (const auto &[index, ddl] : kServiceIndexes) {
        const fb::Value found = MAIN_DB.selectValue(
            QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"), {{"NAME", index}});
        if (found.toInt() == 0)
            missing << QLatin1String(ddl);
    }
    if (missing.isEmpty())
        return;
    // A large year takes a few seconds: the clerk sees why he waits.
    BusyCursor busy;
    auto info = ui().openInfos(QStringLiteral("Création des index, patientez ..."), true);
    info->setRange(int(missing.size()));
    for (const QString &ddl : std::as_const(missing)) {
        quietExecute(ddl);
        info->step();
    }
}

void TDM::hashClearPasswords()
{
    // Passwords are kept only as salted hashes: a database that still holds
    // clear passwords has them hashed, and the clear column emptied.
    quietExecute(QStringLiteral("ALTER TABLE T_USERS ADD PW_HASH VARCHAR(128) CHARACTER SET ASCII"));
    // Only rows without a hash are read, so a second run finds none and returns at once.
    fb::Query q(MAIN_DB, QStringLiteral("SELECT ID_USER, PW FROM T_USERS WHERE PW_HASH IS NULL"));
    const fb::ResultSet rs = q.fetchAll();
    if (rs.rows.empty())
        return;
    fb::Transaction transaction(MAIN_DB);
    for (const auto &row : rs.rows)
        MAIN_DB.execute(QStringLiteral("UPDATE T_USERS SET PW_HASH=:PW_HASH, PW='' WHERE ID_USER=:ID_USER"),
                        {{"PW_HASH", HashPassword(row[1].toString().trimmed())}, {"ID_USER", row[0].toInt()}});
    transaction.commit();
}

void TDM::refreshIndexStatistics()
{
    // Indexes built on empty tables keep a selectivity of zero until refreshed,
    // which misleads the optimizer on a year that has since grown.
    fb::Query q(MAIN_DB, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
    const fb::ResultSet rs = q.fetchAll();
    for (const auto &row : rs.rows) {
        try {
            // The name is quoted so it is used exactly as stored. An index whose statistics cannot
            // be set is skipped.
            MAIN_DB.execute(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(row[0].toString()));
        } catch (const fb::Error &) {
        }
    }
    try {
        MAIN_DB.commit();
    } catch (const fb::Error &) {
        MAIN_DB.rollback();
    }
}

void TDM::ActivateIndexes()
{
    BusyCursor busy;
    auto info = ui().openInfos(QString(), true);
    // The database generates one ALTER statement per user index. Indexes without a foreign key
    // come first (nulls first on RDB$FOREIGN_KEY), followed by the foreign-key indexes.
    fb::Query q(MAIN_DB, QStringLiteral("SELECT 'ALTER INDEX '||rdb$index_name ||' ACTIVE;' AS LIGNE FROM rdb$indices "
                                        "WHERE (rdb$system_flag is null or rdb$system_flag = 0) "
                                        "ORDER BY rdb$foreign_key nulls first"));
    const fb::ResultSet rs = q.fetchAll();
    info->setText(QStringLiteral("Activation en cours, patientez ..."));
    info->setRange(int(rs.rows.size()));
    for (const auto &row : rs.rows) {
        QString stmt = row[0].toString().trimmed();
        // The ";" the query appends is dropped before the text is executed as a single statement.
        if (stmt.endsWith(QLatin1Char(';')))
            stmt.chop(1);
        try {
            // An index that fails to activate is skipped so the others are still activated.
            MAIN_DB.execute(stmt);
        } catch (const fb::Error &) {
        }
        info->step();
        ui().pause(50);
    }
    CommitOrRestore();
}

void TDM::Disconnect()
{
    MAIN_DB.stopListening();
    // Clearing m_securOpen makes the next rights check reread T_SECUR from whatever database is
    // opened next.
    m_securOpen = false;
    MAIN_DB.close();
}

QString TDM::ServerNow()
{
    return MAIN_DB.selectValue(QStringLiteral("SELECT (CAST('NOW' AS TIMESTAMP)) AS FB_DATE FROM RDB$DATABASE "))
        .toString();
}

bool TDM::MenuObjectExists(const QString &name)
{
    // Menu object names are compared without regard to case.
    const QString wanted = name.toUpper();
    const QStringList names = ui().mainMenuObjectNames();
    for (const QString &n : names)
        if (n.toUpper() == wanted)
            return true;
    return false;
}

void TDM::OpenSecurity(int userId)
{
    // The cached statement is rebound for each user. m_securUser records whose rights m_secur now
    // holds.
    fb::Query &q = MAIN_DB.cached(QStringLiteral("SELECT * FROM T_SECUR WHERE ID_USER=:ID_USER"));
    q.bind(QStringLiteral("ID_USER"), userId);
    q.exec();
    m_secur.clear();
    const int name = q.indexOf(QStringLiteral("OBJECT_NAME"));
    const int user = q.indexOf(QStringLiteral("ID_USER"));
    const int access = q.indexOf(QStringLiteral("TYPE_ACCES"));
    while (q.next())
        m_secur.push_back({q.value(name).toString().trimmed(), q.value(user).toInt(), q.value(access).toInt()});
    m_securOpen = true;
    m_securUser = userId;
}

bool TDM::lookupAccess(const QString &name, int userId, int minimum)
{
    // Names starting with REP skip the menu check, and an unknown command is only reported, not
    // refused. The supervisor passes everything, and a user with no row for the command is
    // allowed, so a row can only restrict. Access 1 passes HasReadAccess (minimum 1) but fails
    // HasWriteAccess (minimum 2).
    if (!name.toUpper().startsWith(QLatin1String("REP")) && !MenuObjectExists(name))
        ShowInfoBox(QStringLiteral("Menu inconnu ... ") + name);
    if (m_state.IsSupervisor)
        return true;
    if (!m_securOpen)
        OpenSecurity(m_state.CurrentUserId);
    const QString wanted = name.toUpper();
    for (const SecurRow &r : m_secur)
        if (r.objectName == wanted && r.userId == userId)
            return r.access >= minimum;
    return true;
}

bool TDM::HasReadAccess(const QString &name, int userId)
{
    // Any right but 0 lets the user see the command.
    return lookupAccess(name, userId, 1);
}

bool TDM::HasWriteAccess(const QString &name, int userId)
{
    return lookupAccess(name, userId, 2);
}

QString TDM::EffectLabel(int effectId)
{
    const auto row = MAIN_DB.cachedRow(QStringLiteral("SELECT LIBELLE_AR FROM T_EFFET WHERE ID_EFFET=:ID_EFFET"), {{"ID_EFFET", effectId}});
    return row.empty() ? QStringLiteral("-") : row[0].toString();
}

Money TDM::AccountBalanceAt(int account, const QDate &date)
{
    return AccountTotalsAt(account, date).balance();
}

TDM::AccountTotals TDM::AccountTotalsAt(int account, const QDate &date)
{
    return AccountTotalsAt(MAIN_DB, account, date);
}

TDM::AccountTotals TDM::AccountTotalsAt(fb::Connection &db, int account, const QDate &date)
{
    if (!date.isValid())
        throw AppError(QStringLiteral("La date du solde est manquante ou incorrecte."));
    // The cached statement is read as a snapshot. Of its five sums, columns 0, 1 and 3 add up to
    // the first total and columns 2 and 4 to the second, which balance() then combines.
    fb::Query &q = db.cached(QLatin1String(ServiceSql::AccountBalance));
    q.setSnapshot(true);
    q.bind({{"CPT", account}, {"DATE_D", date}});
    q.exec();
    std::vector<fb::Value> row;
    if (q.next())
        row = q.row();
    q.close();
    // No row, or fewer than five columns, gives default-constructed totals.
    if (row.size() < 5)
        return {};
    return {row[0].toMoney() + row[1].toMoney() + row[3].toMoney(), row[2].toMoney() + row[4].toMoney()};
}

QString TDM::OperationTypeLabel(const QString &kind, int code)
{
    // Compared as an unsigned number: a negative code counts as above 7.
    const unsigned c = unsigned(code);
    // Code -1 becomes 4294967295 and gets the unknown label; codes 0 to 7 index the label lists.
    if (kind == QLatin1String("R"))
        return c > 7 ? QStringLiteral("Recette inconnue") : Labels::ReceiptTypeLabels().at(int(c));
    return c > 7 ? QStringLiteral("Dépense inconnue") : Labels::ExpenseTypeLabels().at(int(c));
}

Money TDM::CanteenExpenseAmount(int detaineeId, int month, int number)
{
    // The expense type is fixed at 4 in the bound values. No row gives a default Money.
    const auto row = MAIN_DB.cachedRow(QLatin1String(ServiceSql::CanteenExpense),
                                       {{"ID_DET", detaineeId}, {"TYPE_DEP", 4}, {"MM", month}, {"NUM", number}});
    return row.empty() ? Money() : row[0].toMoney();
}

Money TDM::DetaineeBalanceAt(int detaineeId, const QDate &date)
{
    // An invalid date means the whole year: for fiscal year Y, 1 January of Y+1 is passed as the
    // limit.
    const QDate d = date.isValid() ? date : QDate(m_state.FiscalYear + 1, 1, 1);
    // Receipts minus expenses up to the day included, in one statement (it
    // runs once per detainee in the recaps); a null amount counts as 0.
    MAIN_DB.cached(QLatin1String(ServiceSql::DetaineeBalance)).setSnapshot(true);
    const auto row = MAIN_DB.cachedRow(QLatin1String(ServiceSql::DetaineeBalance), {{"ID_DET", detaineeId}, {"DATE_D", d}});
    return row.empty() ? Money() : row[0].toMoney() - row[1].toMoney();
}

void TDM::GetDetaineeInfo(int detaineeId)
{
    // DetaineeInfo is reset first, so an unknown id leaves the defaults. The texts are cut to 60,
    // 40 and 10 characters.
    DetaineeInfo = TDetaineeInfo();
    const auto row = MAIN_DB.cachedRow(QStringLiteral("SELECT NOM, NOM_AR, NO_ECROU, NEW_SOLDE FROM T_DETENU WHERE ID_DET=:ID_DET"),
                                       {{"ID_DET", detaineeId}});
    if (!row.empty()) {
        DetaineeInfo.Name = row[0].toString().left(60);
        DetaineeInfo.ArabicName = row[1].toString().left(40);
        DetaineeInfo.RegistrationNo = row[2].toString().left(10);
        DetaineeInfo.Balance = row[3].toMoney();
    }
}

// The layout is replaced wholesale: this user's rows for the grid are deleted and the visible
// columns inserted in one transaction. NUM keeps each column's position in the full list, so
// hidden columns leave gaps; with column 1 hidden, the rows are 0, 2 and 3. The style is four 0/1
// flags: bold, italic, underline and strike-out.
void TDM::SaveGridLayout(const QString &userName, const QString &gridName, const std::vector<GridColumnLayout> &columns)
{
    const QString user = userName.toUpper().left(20);
    const QString grid = gridName.toUpper().left(20);
    fb::Transaction transaction(MAIN_DB);
    MAIN_DB.execute(QStringLiteral("DELETE FROM T_GRID WHERE USER_NAME=:USER_NAME AND GRID_NAME=:GRID_NAME"),
                    {{"USER_NAME", fb::ascii(user)}, {"GRID_NAME", fb::ascii(grid)}});
    fb::Query &ins = MAIN_DB.cached(QStringLiteral(
        "INSERT INTO T_GRID       (USER_NAME, GRID_NAME, NUM, FLD_NAME, FLD_ALIGN,        FLD_WIDTH, FLD_COLOR, "
        "FLD_TITLE,        FLD_FONT_CHARSET, FLD_FONT_COLOR, FLD_FONT_NAME,        FLD_FONT_SIZE, FLD_FONT_STYLE) "
        "VALUES(:USER_NAME, :GRID_NAME, :NUM, :FLD_NAME, :FLD_ALIGN,        :FLD_WIDTH, :FLD_COLOR, :FLD_TITLE,"
        "        :FLD_FONT_CHARSET, :FLD_FONT_COLOR, :FLD_FONT_NAME,        :FLD_FONT_SIZE, :FLD_FONT_STYLE) "));
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumnLayout &c = columns[i];
        if (!c.visible)
            continue;
        const QString style = QString::fromLatin1(c.bold ? "1" : "0") + QLatin1String(c.italic ? "1" : "0")
                              + QLatin1String(c.underline ? "1" : "0") + QLatin1String(c.strikeOut ? "1" : "0");
        ins.bind({{"USER_NAME", fb::ascii(user)},
                  {"GRID_NAME", fb::ascii(grid)},
                  {"NUM", int(i)},
                  {"FLD_NAME", fb::ascii(c.fieldName.toUpper().left(20))},
                  {"FLD_ALIGN", c.alignment},
                  {"FLD_WIDTH", std::min(c.width, 32767)},
                  {"FLD_COLOR", c.color},
                  {"FLD_TITLE", FoldToAsciiLossy(c.title).left(40)},
                  {"FLD_FONT_CHARSET", c.fontCharset},
                  {"FLD_FONT_COLOR", c.fontColor},
                  {"FLD_FONT_NAME", FoldToAsciiLossy(c.fontName).left(40)},
                  {"FLD_FONT_SIZE", c.fontSize},
                  {"FLD_FONT_STYLE", style}});
        ins.exec();
    }
    CommitOrRestore(transaction);
}

// Only mode "I" yields text; any other mode returns an empty string. Every column of the query
// gets a parameter of the same name, so columns A and B of T give "INSERT INTO T ( A, B ) VALUES (
// :A, :B )". A name that fails sqlName raises an AppError.
QString TDM::BuildInsertStatement(fb::Query &query, const QString &table, const QString &mode)
{
    if (mode != QLatin1String("I"))
        return QString();
    QStringList names;
    QStringList params;
    for (const fb::Column &c : query.columns()) {
        names << fb::sqlName(c.name);
        params << QLatin1Char(':') + c.name;
    }
    return QStringLiteral("INSERT INTO ") + fb::sqlName(table) + QLatin1Char(' ') + QStringLiteral("( ") + names.join(QStringLiteral(", "))
           + QStringLiteral(" )") + QStringLiteral(" VALUES ") + QStringLiteral("( ") + params.join(QStringLiteral(", "))
           + QStringLiteral(" )");
}

// The steps are: create the file, run the schema and the seed with a commit after each, build the
// service indexes, and then, when fill is given, reopen the file as MAIN_DB, upgrade it and let
// fill write into it. The result is false when another workstation's file took the name first.
bool TDM::CreateDatabase(const QString &file, const std::function<void(fb::Connection &)> &fill)
{
    BusyCursor busy;
    auto info = ui().openInfos(QStringLiteral("Création de la base de données ..."), false);
    // A file on another machine is out of reach for a rename: it is built
    // under its own name there, and dropped through its server when the
    // building fails.
    const bool local = m_state.RemoteServerAddress.isEmpty();
    const QString building = local ? creationName(file) : file;
    // What an earlier creation cut short left behind.
    if (local && QFileInfo::exists(building) && !QFile::remove(building))
        throw AppError(QStringLiteral("Impossible de supprimer le fichier inachevé : ") + building);
    // created tells discard whether a file exists to remove, so a failure inside createDatabase
    // never deletes a file that this call did not make.
    bool created = false;
    const fb::ConnectParams params = connectParams(building);
    const auto discard = [&]() {
        // MAIN_DB is closed first because fill may have left it open on the file being discarded.
        MAIN_DB.close();
        if (!created)
            return;
        if (local) {
            QFile::remove(building);
        } else {
            try {
                fb::Connection::dropDatabase(params);
            } catch (...) {
            }
        }
    };
    bool ours = true;
    try {
        fb::Connection::createDatabase(params, 4096);
        created = true;
        fb::Connection db;
        db.open(params);
        fb::runScript(db, SchemaScript());
        db.commit();
        fb::runScript(db, WilayaSeed());
        db.commit();
        for (const auto &[index, ddl] : kServiceIndexes)
            db.execute(QLatin1String(ddl));
        db.commit();
        db.close();
        if (fill) {
            MAIN_DB.open(params);
            // UpgradeSchema runs before fill so the new file gets the same hashed-password column,
            // triggers and statistics that an opened year gets.
            UpgradeSchema();
            fill(MAIN_DB);
            MAIN_DB.commit();
            MAIN_DB.close();
        }
        // QFile::rename does not overwrite, so it fails when a file with the year's name appeared
        // meanwhile.
        if (local && !QFile::rename(building, file)) {
            if (!QFileInfo::exists(file))
                throw AppError(QStringLiteral("Impossible de nommer la base de données : ") + file);
            // Another workstation made the year meanwhile: its file stands.
            QFile::remove(building);
            ours = false;
        }
        syncFolder(QFileInfo(file).absolutePath());
    } catch (const fb::Error &e) {
        discard();
        ui().pause(2000);
        // The server creates the file as its own user, who may not write in
        // the program's folder.
        if (!created && m_state.NetworkEdition && e.engineText().contains(QLatin1String("Permission denied")))
            throw AppError(ServerFolderAdvice(QFileInfo(file).absolutePath()) + QStringLiteral("\r") + e.engineText());
        throw;
    } catch (...) {
        discard();
        ui().pause(2000);
        throw;
    }
    ui().pause(2000);
    return ours;
}

void TDM::OpenYearDatabase()
{
    const QString path = m_state.DatabasePath;
    Disconnect();
    m_state.DatabaseConnected = false;
    m_lost = false;
    // A missing file is created here only when there is no remote server, since QFileInfo cannot
    // test a remote path; a missing remote file is reported by the open below.
    if (!QFileInfo::exists(path) && m_state.RemoteServerAddress.isEmpty()) {
        if (!QDir().mkpath(m_state.DatabaseFolder)) {
            ShowErrorBox(QStringLiteral("Impossible de créer le dossier : ") + m_state.DatabaseFolder + QStringLiteral("\r"));
            return;
        }
        // CreateDatabase is called without fill, so the new year holds only the schema, the seed
        // and the indexes; its return value is not used here.
        CreateDatabase(path);
    }

    try {
        MAIN_DB.open(connectParams(path));
        UpgradeSchema();
        // The users and their rights must be readable before anyone logs in:
        // a year whose security tables are missing or damaged is not opened.
        MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_USERS"));
        OpenSecurity(m_state.CurrentUserId);
        // From here on, a DISCONNECT event posted on this database runs onDisconnectEvent.
        MAIN_DB.listen(QStringLiteral("DISCONNECT"), [this]() { onDisconnectEvent(); });
    } catch (const AppError &e) {
        Disconnect();
        // The details of an fb::Error are copied into the new error so callers can still test its
        // kind and SQL state. Any other AppError gets empty details and ErrorKind::Other.
        const auto *db = dynamic_cast<const fb::Error *>(&e);
        throw fb::Error(QStringLiteral("Impossible d'ouvrir la base de données ") + path + QStringLiteral("\r") + fb::engineTextOr(e),
                        db ? db->sqlState() : QString(), db ? db->statement() : QString(), db ? db->gdsCode() : 0,
                        db ? db->kind() : fb::ErrorKind::Other, db ? db->engineText() : QString());
    }
    // This is reached only when every step above has succeeded.
    m_state.DatabaseConnected = true;
}

bool TDM::Reconnect()
{
    try {
        OpenYearDatabase();
    } catch (const AppError &e) {
        ShowErrorBox(e.message());
    }
    // Errors are shown rather than thrown; the flag tells the caller whether the year is open
    // again.
    return m_state.DatabaseConnected;
}

void TDM::onConnectionLost()
{
    // Announced once, after the operation that found the loss has ended.
    if (m_lost)
        return;
    // m_lost is reset only by OpenYearDatabase, so further losses before a reopen stay silent.
    m_lost = true;
    m_securOpen = false;
    m_state.DatabaseConnected = false;
    QMetaObject::invokeMethod(
        this, []() { ShowErrorBox(fb::kindMessage(fb::ErrorKind::Connection)); }, Qt::QueuedConnection);
}

void TDM::onDisconnectEvent()
{
    // The request is handled between two pieces of work, never inside one:
    // while something is written and not yet committed, it waits.
    if (m_inLogOff)
        return;
    if (MAIN_DB.hasPendingWrites()) {
        // Retries every second while writes are pending, and stops retrying once MAIN_DB is
        // closed.
        QTimer::singleShot(1000, this, [this]() {
            if (MAIN_DB.isOpen())
                onDisconnectEvent();
        });
        return;
    }
    // m_inLogOff blocks a second run while this one is in progress, and the scope guard clears it
    // on every return.
    m_inLogOff = true;
    const auto done = qScopeGuard([this]() { m_inLogOff = false; });
    QString name;
    {
        fb::Query q(MAIN_DB, QStringLiteral("SELECT ID_USER FROM T_LOG_OFF WHERE (PGM=:PGM) AND       "
                                            "(ID_USER_LOGGED_OFF=:ID_USER)"));
        q.bind({{"PGM", "F"}, {"ID_USER", m_state.CurrentUserId}});
        q.exec();
        // Only a row for PGM "F" and the current user counts; without one there is nothing to do.
        if (!q.next())
            return;
        const int asker = q.value(0).toInt();
        q.close();
        fb::Query u(MAIN_DB, QStringLiteral("SELECT NOM, PRENOM FROM T_USERS WHERE ID_USER=:ID_USER"));
        u.bind(QStringLiteral("ID_USER"), asker);
        u.exec();
        if (u.next())
            name = u.value(0).toString().trimmed() + QStringLiteral("  ") + u.value(1).toString().trimmed();
        u.close();
        // The request row is deleted and committed so that the same request is handled only once.
        MAIN_DB.execute(QStringLiteral("DELETE FROM T_LOG_OFF WHERE ID_USER_LOGGED_OFF=:ID_USER AND PGM=:PGM"),
                        {{"ID_USER", m_state.CurrentUserId}, {"PGM", "F"}});
        CommitOrRestore();
    }
    {
        auto info = ui().openInfos(QStringLiteral("Vous serez déconnecté dans quelques secondes !\rAction déclenchée par : ")
                                       + name,
                                   false);
        // Nine cycles of 800 + 900 ms give the user about 15.3 seconds of warning.
        for (int i = 0; i < 9; ++i) {
            info->setHighlighted(true);
            ui().pause(800);
            info->setHighlighted(false);
            ui().pause(900);
        }
    }
    // Whatever is still open is committed, or rolled back if the commit fails, before forcedLogOff
    // is emitted, so no transaction is left open for its receivers.
    if (MAIN_DB.inTransaction()) {
        try {
            MAIN_DB.commit();
        } catch (const fb::Error &) {
            try {
                MAIN_DB.rollback();
            } catch (const fb::Error &) {
            }
        }
    }
    Q_EMIT forcedLogOff();
}
