#pragma once

#include "AppState.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "Money.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

// The detainee record filled by GetDetaineeInfo.
struct TDetaineeInfo
{
    QString Name = QStringLiteral("-");
    QString ArabicName = QStringLiteral("-");
    QString RegistrationNo = QStringLiteral("-");
    Money Balance;
};

// How one column of a grid looks, as SaveGridLayout stores it.
struct GridColumnLayout
{
    QString fieldName;
    QString title;
    int alignment = 0;        // 0 left, 1 centred, 2 right
    int width = 64;
    qint32 color = 0;         // 0x00BBGGRR
    bool visible = true;
    int fontCharset = 1;      // default character set
    qint32 fontColor = 0;     // 0x00BBGGRR
    QString fontName;
    int fontSize = 8;
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

// 0x00BBGGRR from red, green and blue.
constexpr qint32 ColorRef(int r, int g, int b) { return qint32((b << 16) | (g << 8) | r); }

// The data module: owner of the year database connection and its shared services.
class TDM : public QObject
{
    Q_OBJECT
public:
    // openNow: run OpenYearDatabase at once, as at start-up.
    explicit TDM(AppState &state, bool openNow = true, QObject *parent = nullptr);
    ~TDM() override;

    fb::Connection MAIN_DB;
    fb::Connection newMAIN_DB;
    TDetaineeInfo DetaineeInfo;

    // Commits, or shows the database's message and rolls back (false).
    bool CommitOrRestore();
    bool CommitOrRestore(fb::Transaction &transaction);
    // Tells the clerk a write failed and was rolled back (said already for a lost connection).
    static void ShowNotSaved(const AppError &e);
    int NextId(const QString &generator);
    void UpgradeSchema();
    void ActivateIndexes();
    void Disconnect();
    QString ServerNow();
    bool MenuObjectExists(const QString &name);
    bool HasReadAccess(const QString &name, int userId);
    bool HasWriteAccess(const QString &name, int userId);
    QString EffectLabel(int effectId);
    Money AccountBalanceAt(int account, const QDate &date);
    // What came into the account before the day (opening balance, deposits,
    // transfers in) and what went out of it (withdrawals, transfers out).
    struct AccountTotals
    {
        Money in;
        Money out;
        Money balance() const { return in - out; }
    };
    AccountTotals AccountTotalsAt(int account, const QDate &date);
    // The same on any connection to a year (the closing reads the year it closes).
    static AccountTotals AccountTotalsAt(fb::Connection &db, int account, const QDate &date);
    static QString OperationTypeLabel(const QString &kind, int code);
    // What the canteen import of that month and operation debited the detainee (its own rows only).
    Money CanteenExpenseAmount(int detaineeId, int month, int number);
    // An invalid date means "no date": up to 1 January of the next year.
    Money DetaineeBalanceAt(int detaineeId, const QDate &date = QDate());
    void GetDetaineeInfo(int detaineeId);
    void SaveGridLayout(const QString &userName, const QString &gridName, const std::vector<GridColumnLayout> &columns);
    static QString BuildInsertStatement(fb::Query &query, const QString &table, const QString &mode);
    // Opens the year (creating it when it is missing); the year counts as
    // connected only once its schema is up to date and its users and rights
    // have been read. Throws, with the file's path, when it cannot be opened.
    void OpenYearDatabase();
    // Builds the year database under a temporary name beside it and gives
    // it its name only once it is whole: a creation cut short is never taken
    // for a year (its leftover goes at the next creation). fill, when given,
    // runs on MAIN_DB attached to the new file (schema upgraded) and its work
    // is committed with it. False when a file of that name appeared meanwhile
    // (another workstation): ours is dropped and that one is kept.
    bool CreateDatabase(const QString &file, const std::function<void(fb::Connection &)> &fill = {});
    static QString creationName(const QString &file) { return file + QStringLiteral(".new"); }

    // The attachment was lost (server stopped, network cut): the year is no
    // longer connected until Reconnect() opens it again.
    bool connectionLost() const { return m_lost; }
    // Opens the year again after a loss; false (the reason shown) when it cannot.
    bool Reconnect();

    // (Re)reads the rights of the user (qSecur); the lookups then search these rows.
    void OpenSecurity(int userId);
    void CloseSecurity() { m_securOpen = false; }
    int securityRowCount() const { return int(m_secur.size()); }

    fb::ConnectParams connectParams(const QString &path) const;
    AppState &state() const { return m_state; }

Q_SIGNALS:
    // A forced log-off was announced and the pending transaction closed.
    void forcedLogOff();

private:
    bool lookupAccess(const QString &name, int userId, int minimum);
    void onDisconnectEvent();
    void onConnectionLost();
    void buildServiceIndexes();
    bool quietExecute(const QString &sql);
    void refreshIndexStatistics();
    void hashClearPasswords();
    void upgradeUpdateTriggers();

    struct SecurRow { QString objectName; int userId; int access; };
    AppState &m_state;
    bool m_securOpen = false;
    bool m_inLogOff = false;
    bool m_lost = false;
    int m_securUser = 0;
    std::vector<SecurRow> m_secur;
};

// The statements of the balance services (run once per detainee or per day
// in the recaps): the plan tests and the benchmark read the same texts.
namespace ServiceSql {
inline constexpr char DetaineeBalance[] =
    "SELECT (SELECT SUM(MONTANT) FROM F_RECETTE WHERE (ID_DET=:ID_DET) AND (DATE_REC<=:DATE_D)) AS TOT_R, "
    "(SELECT SUM(MONTANT) FROM F_DEPENSE WHERE (ID_DET=:ID_DET) AND (DATE_DEP<=:DATE_D)) AS TOT_D FROM RDB$DATABASE";
// The opening balance of the account (cash box 0, treasury 1), its deposits,
// withdrawals and transfers in and out before the day: one statement, read in
// one snapshot, so that a pair of movements committed meanwhile counts whole or not at all.
inline constexpr char AccountBalance[] =
    "SELECT (SELECT FIRST 1 CASE WHEN :CPT = 0 THEN MT_CAISSE ELSE MT_TRESOR END FROM F_SOLDE_INIT) AS START_AMOUNT, "
    "(SELECT SUM(MONTANT) FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=1) AND (DATE_MVT<:DATE_D)) AS DEPOSITS, "
    "(SELECT SUM(MONTANT) FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=0) AND (DATE_MVT<:DATE_D)) AS WITHDRAWALS, "
    "(SELECT SUM(MONTANT) FROM F_TRANS_FONDS WHERE (CPT_REC=:CPT) AND (DATE_MVT<:DATE_D)) AS TRANSFERS_IN, "
    "(SELECT SUM(MONTANT) FROM F_TRANS_FONDS WHERE (CPT_DEP=:CPT) AND (DATE_MVT<:DATE_D)) AS TRANSFERS_OUT "
    "FROM RDB$DATABASE";
// The note that marks the rows a canteen import wrote: the canteen rows a
// workbook import tagged with a month and an operation are not its own.
inline constexpr char CanteenImportNote[] = "Import Cantine ";
// "+0": the type's index (eight values) would only add a bitmap to the detainee's.
inline constexpr char CanteenExpense[] = "SELECT SUM(MONTANT) FROM F_DEPENSE WHERE (ID_DET=:ID_DET) AND       (TYPE_DEP+0=:TYPE_DEP) AND       "
                                         "(MM=:MM) AND       (NUM=:NUM) AND (NOTA STARTING WITH 'Import Cantine ')";
} // namespace ServiceSql

// The creation script and the seed of the wilayas.
QString SchemaScript();
QString WilayaSeed();
