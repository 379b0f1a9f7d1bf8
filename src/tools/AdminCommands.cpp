/*
 * Runs the program's administration commands without a window: backup, verify, check-balances,
 * recompute, canteen-export and report. run parses the arguments, checks that each option set
 * belongs to the command or report kind, and prepares the installation's state for the year asked.
 * It then dispatches to one handler, which opens the year's database through openYear. Every
 * failure is thrown as a Refusal, or arrives as an AppError; run catches both and prints the
 * reason to standard error. Handlers return Clean or Found, and run returns CouldNotRun after a
 * refusal.
 */
#include "AdminCommands.h"

#include "AppState.h"
#include "Backup.h"
#include "BalanceCheck.h"
#include "Canteen.h"
#include "Clock.h"
#include "Credentials.h"
#include "Errors.h"
#include "Files.h"
#include "FiscalYears.h"
#include "IniFile.h"
#include "Formats.h"
#include "GridWorkbook.h"
#include "Ledger.h"
#include "URecap_Det.h"
#include "URptDyn_List.h"
#include "TransferCards.h"
#include "URptFiche_Vcr.h"
#include "URptListSld_Negatif.h"
#include "URptList_Trans_Out.h"
#include "MonthlyRecap.h"
#include "URptHistorique.h"
#include "SqlText.h"
#include "Statement.h"
#include "URptSit_Det.h"
#include "Report.h"
#include "Treasury.h"
#include "URptRecap_Periodique.h"
#include "Startup.h"
#include "UDM.h"

#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace AdminCommands {

namespace {

// A command that cannot run: its reason, for standard error.
struct Refusal
{
    // A '\r' in the message marks a line break; run turns each one into '\n' when printing.
    QString message;
};

// This replaces any engine message that inUseText recognises, so the user gets one clear
// instruction.
const QString InUse = QStringLiteral("Le fichier de l'exercice est ouvert par le programme : fermez le programme sur tous les postes, "
                                     "puis relancez la commande.");

// The match ignores case. "lock" alone is not enough: it counts only with "I/O error" in the same
// text.
bool inUseText(const QString &text)
{
    return text.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("secondary server attachments cannot validate"), Qt::CaseInsensitive)
           || (text.contains(QLatin1String("lock"), Qt::CaseInsensitive) && text.contains(QLatin1String("I/O error"), Qt::CaseInsensitive));
}

// run fills only the fields the chosen command or report uses. The others keep their defaults,
// such as account -1 or transfer -1.
struct Options
{
    QString command;
    // When unset, prepareState keeps the fiscal year that the start-up chose.
    std::optional<int> year;
    QString to;
    int month = 0;
    int operation = 0;
    QString login;
    QString passwordFile;
    QString kind;       // report: what is printed
    QDate from, until;  // report: the period
    QDate day;          // report balances: the day
    QString pdf;        // report: the PDF written
    // These are the trimmed texts as typed, kept so the statement can check its period from the
    // texts themselves.
    QString fromText, untilText;
    QString detainee;   // report statement: the registration number
    int account = -1;   // report ledger: 0 cash box, 1 treasury
    int transfer = -1;  // report deposit-sheet
    int establishment = 0; // report card: 0 every destination
    QString xlsx;       // report recap: a workbook instead of the PDF
};

// Each report, the options it needs (in the order its help names them) and
// those it may take besides.
struct ReportKind
{
    const char *name;
    QStringList needed;
    QStringList optional;
};
// run finds a kind here by name. needed drives both the missing-option message and its order, and
// needed plus optional gives the only options the kind accepts. "to" here is the period's end
// date, and "date" is the balances' day.
const std::vector<ReportKind> ReportKinds{
    {"statement", {"detainee", "from", "to", "pdf"}, {}},
    {"recap", {"from", "to"}, {"pdf", "xlsx"}},
    {"card", {"from", "to", "pdf"}, {"establishment"}},
    {"deposit-sheet", {"transfer", "pdf"}, {}},
    {"ledger", {"account", "from", "to", "pdf"}, {}},
    {"monthly", {"from", "to", "pdf"}, {}},
    {"negatives", {"month", "operation", "pdf"}, {}},
    {"balances", {"date"}, {}},
};

// The text is trimmed before parsing, but the refusal quotes it as given.
QDate dateOption(const QCommandLineParser &p, const QString &name)
{
    const QDate d = Formats::parseDate(p.value(name).trimmed());
    if (!d.isValid())
        throw Refusal{QStringLiteral("Date « %1 » non valide (JJ/MM/AAAA attendu) : --%2.").arg(p.value(name), name)};
    return d;
}

// Checked before anything is computed: the folder is there, the name is not a
// folder, and a file can be made beside it.
void checkTarget(const QString &path, const QString &what)
{
    // An empty path means this output was not asked for, as with the recap's unused PDF or
    // workbook, so there is nothing to check.
    if (path.isEmpty())
        return;
    const QFileInfo target(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        throw Refusal{QStringLiteral("Dossier introuvable pour le fichier %1 : %2").arg(what, target.absolutePath())};
    if (target.isDir())
        throw Refusal{QStringLiteral("Le fichier %1 demandé est un dossier : %2").arg(what, path)};
    // The probe goes to the name PartName gives for the path and is removed right after.
    // Writability is therefore known before any report is computed.
    QFile probe(PartName(path));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Refusal{QStringLiteral("Impossible d'écrire le fichier %1 : %2\r%3").arg(what, path, FileFault(probe))};
    probe.close();
    probe.remove();
}

// The PDF written whole (never a partial file), then named on the output, with what follows.
void writePdfWhole(const rpt::Report &report, const QString &path, QTextStream &out, const QString &more = QString())
{
    // The report is generated only here, after checkTarget has passed.
    if (!rpt::writePdf(rpt::generate(report), path))
        throw Refusal{QStringLiteral("Impossible d'écrire le fichier PDF : ") + path};
    out << QStringLiteral("Rapport écrit : ") << path << more << '\n';
}

int number(const QCommandLineParser &p, const QString &name, int low, int high, const QString &what)
{
    bool ok = false;
    const int n = p.value(name).trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        throw Refusal{QStringLiteral("%1 « %2 » non valide : un nombre de %3 à %4 est attendu.").arg(what, p.value(name)).arg(low).arg(high)};
    return n;
}

// The installation's state for the year asked, its file checked.
void prepareState(AppState &st, const QString &home, const QString &exeName, const std::optional<int> &year)
{
    // The start-up runs as for the window, so settings and paths are the same as the program's.
    if (RunStartup(st, home, exeName).status == StartupOutcome::Stop)
        throw Refusal{QStringLiteral("L'installation est inutilisable : ") + home};
    // The network edition reaches the server of the last connection, as the program does.
    if (st.NetworkEdition) {
        const IniFile settings(st.MainSettingsFile, IniFile::Access::OwnerOnly);
        if (settings.readInteger(QStringLiteral("PARAM"), QStringLiteral("SERVER"), 0) == 1)
            st.RemoteServerAddress = settings.readString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR")).trimmed();
    }
    // The year is set before updateDatabasePath, so the path names the year asked rather than the
    // start-up's year.
    if (year)
        st.FiscalYear = *year;
    st.updateDatabasePath();
    // Opening a year that is not there would create it: a command never does.
    if (!st.NetworkEdition && !QFileInfo::exists(st.DatabasePath))
        throw Refusal{QStringLiteral("Le fichier de l'exercice %1 est introuvable : %2").arg(st.FiscalYear).arg(st.DatabasePath)};
}

// Any AppError raised while opening becomes a Refusal. A file held elsewhere gets the single InUse
// message.
std::unique_ptr<TDM> openYear(AppState &st)
{
    try {
        return std::make_unique<TDM>(st, true);
    } catch (const AppError &e) {
        if (inUseText(e.message()))
            throw Refusal{InUse};
        throw Refusal{e.message()};
    }
}

QString differenceLine(const BalanceCheck::Difference &d)
{
    return QStringLiteral("Détenu %1 %2 : solde enregistré %3, solde des opérations %4, différence %5")
        .arg(d.number, d.name, d.stored.toPlainString(), d.fromRows.toPlainString(), d.difference().toPlainString());
}

// Returns the number of differing balances. An empty result prints one reassuring line, so the
// output is never silent.
int printDifferences(TDM &dm, QTextStream &out)
{
    const auto differences = BalanceCheck::differences(dm.MAIN_DB);
    for (const auto &d : differences)
        out << differenceLine(d) << '\n';
    if (differences.empty())
        out << QStringLiteral("Tous les soldes sont justes.") << '\n';
    else
        out << QStringLiteral("%1 solde(s) différent(s) de leurs opérations.").arg(differences.size()) << '\n';
    return int(differences.size());
}

// The file is refused if it is missing or not a plain file, or if it has any group or other
// permission bit. On Unix it is also refused when its owner is not the user running the command.
QString readPasswordFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Refusal{QStringLiteral("Le fichier du mot de passe est introuvable : ") + path};
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others)
        throw Refusal{QStringLiteral("Le fichier du mot de passe est lisible par d'autres que son propriétaire : ") + path
                      + QStringLiteral("\rRendez-le privé (chmod 600) et relancez la commande.")};
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        throw Refusal{QStringLiteral("Le fichier du mot de passe n'appartient pas à l'utilisateur qui lance la commande : ") + path};
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Refusal{QStringLiteral("Impossible de lire le fichier du mot de passe : ") + path};
    // Only the first line is read, and its length is bounded.
    QString password = QString::fromUtf8(file.readLine(4096));
    // Trailing line ends are stripped, so "secret\r\n" gives "secret". Other whitespace is kept as
    // part of the password.
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

QString readPasswordFromTerminal(QTextStream &err)
{
#ifdef Q_OS_UNIX
    // Without a terminal there is no way to ask, so a piped or scheduled run must give
    // --password-file.
    if (!::isatty(STDIN_FILENO))
        throw Refusal{QStringLiteral("Mot de passe requis : donnez --password-file FICHIER, ou lancez la commande depuis un terminal.")};
    // The prompt goes to the error stream, so standard output carries only results.
    err << QStringLiteral("Mot de passe : ") << Qt::flush;
    termios before{};
    ::tcgetattr(STDIN_FILENO, &before);
    termios silent = before;
    // Echo is turned off only while the line is read. The saved settings are restored right after.
    silent.c_lflag &= tcflag_t(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    QTextStream in(stdin);
    const QString password = in.readLine();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
    err << '\n' << Qt::flush;
    return password;
#else
    Q_UNUSED(err);
    throw Refusal{QStringLiteral("Mot de passe requis : donnez --password-file FICHIER.")};
#endif
}

// Without --to the backup goes to the data folder. --to is made absolute with a trailing '/', and
// the folder is created, with missing parents, before the database is opened.
int backup(AppState &st, const Options &o, QTextStream &out)
{
    const QString folder = o.to.isEmpty() ? st.DataFolder : QDir(o.to).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        throw Refusal{QStringLiteral("Impossible de créer le dossier : ") + folder};
    auto dm = openYear(st);
    // The file name comes from the folder and today's date.
    const QString target = Backup::manualFile(folder, Clock::today());
    const Backup::Outcome done = Backup::backup(*dm, target);
    if (!done.ok)
        throw Refusal{inUseText(done.message) ? InUse : done.message};
    out << QStringLiteral("Sauvegarde faite et vérifiée : ") << target << '\n';
    return Clean;
}

// The balance check runs first. The block disconnects and destroys the command's own connection
// before gfix runs, so that connection does not hold the file during validation.
int verify(AppState &st, QTextStream &out)
{
    int found = 0;
    {
        auto dm = openYear(st);
        found = printDifferences(*dm, out);
        dm->Disconnect();
    }
    // gfix -v -full validates the whole file. Its start failure, an in-use message and a nonzero
    // exit each refuse the command.
    const Backup::ToolRun run = Backup::RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), st.DatabasePath});
    if (!run.started)
        throw Refusal{run.output}; // the tool missing, or why it did not start
    if (inUseText(run.output))
        throw Refusal{InUse};
    if (run.exitCode != 0)
        throw Refusal{QStringLiteral("La validation n'a pas pu se faire :\r") + run.output.trimmed()};
    // Any output from a successful gfix run is shown and counts as one more finding, which makes
    // the result Found.
    if (!run.output.trimmed().isEmpty()) {
        out << QStringLiteral("La validation du fichier signale :") << '\n' << run.output.trimmed() << '\n';
        ++found;
    } else {
        out << QStringLiteral("Validation du fichier : aucune erreur.") << '\n';
    }
    return found > 0 ? Found : Clean;
}

// An administrator must log in. The password comes from the file when --password-file is given,
// otherwise from the terminal.
int recompute(AppState &st, const Options &o, QTextStream &out, QTextStream &err)
{
    if (o.login.isEmpty())
        throw Refusal{QStringLiteral("La mise à jour des soldes demande la connexion d'un administrateur : --login NOM.")};
    const QString password = o.passwordFile.isEmpty() ? readPasswordFromTerminal(err) : readPasswordFile(o.passwordFile);
    auto dm = openYear(st);
    // A blocked user, or one who is neither administrator nor supervisor, is refused even with a
    // correct password.
    if (!Credentials::CheckCredentials(*dm, st, o.login, password) || st.IsBlocked || !(st.IsAdministrator || st.IsSupervisor))
        throw Refusal{QStringLiteral("Connexion refusée : un administrateur et son mot de passe sont demandés.")};
    // The differences are counted before recomputing, and this count is the number reported as
    // corrected.
    const int before = int(BalanceCheck::differences(dm->MAIN_DB).size());
    // The recomputation is committed as one transaction.
    fb::Transaction transaction(dm->MAIN_DB);
    FiscalYears::RecomputeBalances(dm->MAIN_DB);
    transaction.commit();
    out << QStringLiteral("Mise à jour des soldes faite : %1 solde(s) corrigé(s).").arg(before) << '\n';
    return Clean;
}

int canteenExport(AppState &st, const Options &o, QTextStream &out)
{
    auto dm = openYear(st);
    QString path;
    // Without --to the file goes to the program folder under its standard name. With a folder it
    // goes there under the same name; any other value is taken as the file's own path.
    if (o.to.isEmpty())
        path = QDir(st.ExeFolder).filePath(CanteenFiles::exportFileName(o.month, o.operation));
    else if (QFileInfo(o.to).isDir())
        path = QDir(o.to).filePath(CanteenFiles::exportFileName(o.month, o.operation));
    else
        path = QFileInfo(o.to).absoluteFilePath();
    try {
        out << QStringLiteral("Exportation terminée : ") << Canteen::writeExportFile(*dm, o.month, o.operation, path) << '\n';
    } catch (const SilentAbort &) {
        throw Refusal{QStringLiteral("L'opération n'a pas pu être enregistrée comme exportée.")};
    }
    return Clean;
}

// The order is fixed: cheap checks of the period and the output paths come first, so a bad request
// is refused before the database is opened or anything is computed.
int report(AppState &st, const Options &o, QTextStream &out)
{
    // The card, the recap and the monthly recap refuse a reversed period as their period dialog does.
    const bool periodDialog = o.kind == QLatin1String("card") || o.kind == QLatin1String("recap") || o.kind == QLatin1String("monthly");
    if (periodDialog && o.from > o.until)
        throw Refusal{QStringLiteral("La date de début période est supérieure à la date fin période !")};
    checkTarget(o.pdf, QStringLiteral("PDF"));
    checkTarget(o.xlsx, QStringLiteral("classeur"));
    auto dm = openYear(st);
    // This kind writes no file. Each line gives receipts, expenses and balance at the day, and the
    // last line sums the two accounts.
    if (o.kind == QLatin1String("balances")) {
        // The balances window's table, as plain lines.
        const TDM::AccountTotals cash = dm->AccountTotalsAt(Accounts::CashBox, o.day);
        const TDM::AccountTotals treasury = dm->AccountTotalsAt(Accounts::Treasury, o.day);
        out << QStringLiteral("Soldes des comptes au %1").arg(Formats::formatDate(o.day)) << '\n';
        const auto line = [&out](const QString &label, Money in, Money outgoing, Money balance) {
            out << QStringLiteral("%1 ; Total Recettes %2 ; Total Dépenses %3 ; Solde %4")
                       .arg(label, in.toPlainString(), outgoing.toPlainString(), balance.toPlainString())
                << '\n';
        };
        line(QStringLiteral("Caisse"), cash.in, cash.out, cash.balance());
        line(QStringLiteral("Trésor"), treasury.in, treasury.out, treasury.balance());
        line(QStringLiteral("Total général"), cash.in + treasury.in, cash.out + treasury.out, cash.balance() + treasury.balance());
        return Clean;
    }
    if (o.kind == QLatin1String("statement")) {
        // The statement window's checks and report, its lines in the command line's own work table.
        if (const auto refused = DetaineeStatement::checkPeriod(o.fromText, o.untilText, st.FiscalYear))
            throw Refusal{refused->message};
        const fb::ResultSet found = [&] {
            fb::Query q(dm->MAIN_DB, QStringLiteral("SELECT ID_DET, NO_ECROU, NOM_AR FROM T_DETENU WHERE NO_ECROU = :N ORDER BY ID_DET"));
            q.bind({{QStringLiteral("N"), o.detainee}});
            return q.fetchAll();
        }();
        // When several detainees share the number, the first by ID_DET is used.
        if (found.rows.empty())
            throw Refusal{QStringLiteral("N° Ecrou inconnu : ") + o.detainee};
        const auto &d = found.rows[0];
        // The statement is built under the command line's own login, so its work rows do not mix
        // with a user's.
        const StatementResult statement = DetaineeStatement::build(*dm, QLatin1String(CommandLineLogin), d[0].toInt(), o.from, o.until);
        writePdfWhole(TfrmRptSit_Det::build(statement, d[1].toString().trimmed() + QStringLiteral(" : ") + d[2].toString().trimmed(),
                                            QStringLiteral("Période du ") + Formats::formatDate(o.from) + QStringLiteral("  au ") + Formats::formatDate(o.until)),
                      o.pdf, out);
        return Clean;
    }
    if (o.kind == QLatin1String("ledger")) {
        // The ledger window's lines and report, in the command line's own work table.
        if (o.from > o.until)
            throw Refusal{QStringLiteral("La date de fin est inferieure à la date de debut !")};
        // compute fills a work table named from the command line's login, and the Lines query
        // reads it back for the report.
        const Ledger::Result r = Ledger::compute(*dm, QLatin1String(CommandLineLogin), o.account, o.from, o.until);
        fb::Query q(dm->MAIN_DB, QString::fromLatin1(Ledger::Sql::Lines).arg(fb::sqlName(Ledger::tableName(QLatin1String(CommandLineLogin)))));
        const fb::ResultSet lines = q.fetchAll();
        writePdfWhole(TfrmRptHistorique::RptHistorique(lines, QStringLiteral("Compte :  ") + Ledger::accountText(o.account),
                                                       QStringLiteral("Période du ") + Formats::formatDate(o.from) + QStringLiteral("  au ")
                                                           + Formats::formatDate(o.until),
                                                       Formats::formatMoney(r.finalBalance).trimmed(), st),
                      o.pdf, out);
        return Clean;
    }
    if (o.kind == QLatin1String("deposit-sheet")) {
        const fb::Value amount = dm->MAIN_DB.selectValue(QStringLiteral("SELECT MONTANT FROM F_TRANS_FONDS WHERE ID_MVT = :ID"), {{QStringLiteral("ID"), o.transfer}});
        // A transfer id with no amount is treated as unknown.
        if (amount.isNull())
            throw Refusal{QStringLiteral("Transfert de fonds inconnu : %1").arg(o.transfer)};
        writePdfWhole(TfrmRptFiche_Vcr::RptFiche_Vcr(DepositSheetLines(*dm, o.transfer), amount.toMoney(), st), o.pdf, out);
        return Clean;
    }
    if (o.kind == QLatin1String("negatives")) {
        const std::vector<Canteen::Import::PreviewLine> lines = Canteen::negativesAfterImport(*dm, o.month, o.operation);
        writePdfWhole(TfrmRptListSld_Negatif::build(lines, st), o.pdf, out, QStringLiteral(" (%1 détenu(s))").arg(lines.size()));
        return Clean;
    }
    if (o.kind == QLatin1String("card")) {
        const std::vector<TransferCard> cards = TransferCards::read(*dm, o.from, o.until, o.establishment);
        // The card is refused when no card has a line, which includes having no card at all.
        if (std::none_of(cards.begin(), cards.end(), [](const TransferCard &c) { return !c.lines.empty(); }))
            throw Refusal{QStringLiteral("Aucun transfert dans cette période !")};
        writePdfWhole(TfrmRptList_Trans_Out::build(cards, st), o.pdf, out);
        return Clean;
    }
    // The grid is filled through the same window class the program uses, so the figures match the
    // screen.
    if (o.kind == QLatin1String("recap")) {
        // The recap window itself, never shown on a screen: its grid printed as the list, or sent to a workbook.
        TfrmRecap_Det window(*dm, st);
        // Nothing is written through it: no rights to look up without a main menu.
        window.accessObject.clear();
        // Never shown: its rows, then the figures of the period asked, once.
        window.loadRows();
        window.edDateD->setDate(o.from);
        window.edDateF->setDate(o.until);
        window.Compute();
        if (!o.xlsx.isEmpty()) {
            // An empty return means the workbook was written; otherwise the text is the reason for
            // the failure.
            const QString failed = WriteGridWorkbook(window.grdRecap, window.periodTitle(), o.xlsx);
            if (!failed.isEmpty())
                throw Refusal{failed};
            out << QStringLiteral("Classeur écrit : ") << o.xlsx << '\n';
        } else {
            TfrmRptDyn_List list(window.grdRecap);
            list.lTitle = window.periodTitle();
            writePdfWhole(list.report(), o.pdf, out);
        }
        return Clean;
    }
    // The monthly recap, as its window's preview prints it.
    writePdfWhole(TfrmRptRecap_Periodique::RptRecap_Periodique(MonthlyRecap::compute(*dm, o.from, o.until), o.from, o.until, st), o.pdf, out);
    return Clean;
}

} // namespace

// check-balances has no handler of its own; run handles it last, after the other commands.
const QStringList &names()
{
    static const QStringList n{QStringLiteral("backup"), QStringLiteral("verify"), QStringLiteral("check-balances"), QStringLiteral("recompute"),
                               QStringLiteral("canteen-export"), QStringLiteral("report")};
    return n;
}

// Only --home's value is skipped. So ["--home", "/x"] gives false, while ["--year", "2020"] gives
// true, because "2020" counts as a word; run then refuses it as an unknown command.
bool isAdminCommand(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home")) {
            ++i;
            continue;
        }
        // The program's window takes no word: any word is a subcommand (an unknown one is refused).
        if (!a.startsWith(QLatin1Char('-')))
            return true;
    }
    return false;
}

QString helpText()
{
    return QStringLiteral(
        "Commandes d'administration (sans fenêtre) :\n"
        "  gestion-detenus [--home DOSSIER] COMMANDE [options]\n\n"
        "  backup [--year A] [--to DOSSIER]      sauvegarde vérifiée de l'exercice (par défaut dans Data/)\n"
        "  verify [--year A]                     validation du fichier (gfix) et contrôle des soldes\n"
        "  check-balances [--year A]             contrôle des soldes seul\n"
        "  recompute [--year A] --login NOM [--password-file FICHIER]\n"
        "                                        mise à jour des soldes (un administrateur ; le mot de passe\n"
        "                                        est lu au terminal ou dans un fichier privé, chmod 600)\n"
        "  canteen-export --month M --operation N [--to FICHIER|DOSSIER]\n"
        "                                        exportation des soldes pour la cantine\n"
        "  report monthly --from JJ/MM/AAAA --to JJ/MM/AAAA --pdf FICHIER\n"
        "                                        la récap. mensuelle en PDF\n"
        "  report balances --date JJ/MM/AAAA     les soldes des comptes, en lignes\n"
        "  report statement --detainee NO_ECROU --from JJ/MM/AAAA --to JJ/MM/AAAA --pdf FICHIER\n"
        "                                        la situation d'un détenu en PDF\n"
        "  report ledger --account caisse|tresor --from JJ/MM/AAAA --to JJ/MM/AAAA --pdf FICHIER\n"
        "                                        l'historique d'un compte en PDF\n"
        "  report recap --from JJ/MM/AAAA --to JJ/MM/AAAA --pdf FICHIER | --xlsx FICHIER\n"
        "                                        la récap. générale des détenus (le listing, ou un classeur)\n"
        "  report card --from JJ/MM/AAAA --to JJ/MM/AAAA [--establishment N] --pdf FICHIER\n"
        "                                        la carte de remise des transférés en PDF\n"
        "  report deposit-sheet --transfer N --pdf FICHIER\n"
        "                                        la fiche de versement d'un transfert de fonds en PDF\n"
        "  report negatives --month M --operation N --pdf FICHIER\n"
        "                                        les détenus en négatif après une cantine, en PDF\n\n"
        "Codes de sortie : 0 fait et juste, 1 fait avec des différences ou des erreurs trouvées,\n"
        "2 impossible (la raison sur la sortie d'erreur).\n"
        "Le fichier de l'exercice doit être fermé sur tous les postes pour backup et verify.\n");
}

// Options take their values after a space. run refuses any option that the command or report kind
// does not accept.
int run(const QStringList &arguments, const QString &home, const QString &exeName, QTextStream &out, QTextStream &err)
{
    QCommandLineParser p;
    const QCommandLineOption homeOpt(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption yearOpt(QStringLiteral("year"), QString(), QStringLiteral("A"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QString(), QStringLiteral("CHEMIN"));
    const QCommandLineOption monthOpt(QStringLiteral("month"), QString(), QStringLiteral("M"));
    const QCommandLineOption operationOpt(QStringLiteral("operation"), QString(), QStringLiteral("N"));
    const QCommandLineOption loginOpt(QStringLiteral("login"), QString(), QStringLiteral("NOM"));
    const QCommandLineOption passwordFileOpt(QStringLiteral("password-file"), QString(), QStringLiteral("FICHIER"));
    const QCommandLineOption fromOpt(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption pdfOpt(QStringLiteral("pdf"), QString(), QStringLiteral("FICHIER"));
    const QCommandLineOption detaineeOpt(QStringLiteral("detainee"), QString(), QStringLiteral("NO_ECROU"));
    const QCommandLineOption accountOpt(QStringLiteral("account"), QString(), QStringLiteral("COMPTE"));
    const QCommandLineOption transferOpt(QStringLiteral("transfer"), QString(), QStringLiteral("N"));
    const QCommandLineOption establishmentOpt(QStringLiteral("establishment"), QString(), QStringLiteral("N"));
    const QCommandLineOption xlsxOpt(QStringLiteral("xlsx"), QString(), QStringLiteral("FICHIER"));
    p.addOptions({homeOpt, yearOpt, toOpt, monthOpt, operationOpt, loginOpt, passwordFileOpt, fromOpt, dateOpt, pdfOpt, detaineeOpt, accountOpt,
                  transferOpt, establishmentOpt, xlsxOpt});
    try {
        // The program name is put first because the parser takes the first argument as the
        // program's own name.
        if (!p.parse(QStringList{QStringLiteral("gestion-detenus")} + arguments))
            throw Refusal{QStringLiteral("Option non valide : ") + p.errorText()};
        const QStringList positional = p.positionalArguments();
        const bool isReport = !positional.isEmpty() && positional[0] == QLatin1String("report");
        // report needs exactly two words (report and its kind); every other command needs exactly
        // one.
        if (positional.isEmpty() || !names().contains(positional[0]) || positional.size() != (isReport ? 2 : 1))
            throw Refusal{QStringLiteral("Commande inconnue : ") + positional.join(QLatin1Char(' ')) + QStringLiteral("\r") + helpText()};
        Options o;
        o.command = positional[0];
        // --home and --year are accepted by every command.
        QStringList allowed{QStringLiteral("home"), QStringLiteral("year")};
        if (isReport) {
            o.kind = positional[1];
            const auto kind = std::find_if(ReportKinds.begin(), ReportKinds.end(), [&o](const ReportKind &k) { return o.kind == QLatin1String(k.name); });
            if (kind == ReportKinds.end())
                throw Refusal{QStringLiteral("Rapport inconnu : ") + o.kind + QStringLiteral("\r") + helpText()};
            if (o.kind == QLatin1String("ledger")) {
                // The account is trimmed and compared without case, so "Caisse" gives 0 and
                // "TRESOR" gives 1.
                const QString account = p.value(accountOpt).trimmed().toLower();
                if (account != QLatin1String("caisse") && account != QLatin1String("tresor"))
                    throw Refusal{QStringLiteral("report ledger demande --account caisse ou --account tresor.")};
                o.account = account == QLatin1String("caisse") ? 0 : 1;
            }
            // What the kind needs, then its outputs: the recap writes a PDF or a workbook, never both.
            const QStringList needed = kind->needed;
            // For every kind but the recap this is true. For the recap it is true only when
            // exactly one of --pdf and --xlsx is given.
            const bool oneOutput = o.kind != QLatin1String("recap") || p.isSet(pdfOpt) != p.isSet(xlsxOpt);
            if (!oneOutput || std::any_of(needed.begin(), needed.end(), [&p](const QString &n) { return !p.isSet(n); })) {
                QStringList named;
                for (const QString &n : needed)
                    named << QStringLiteral("--") + n;
                // For example, balances missing --date gives "report balances demande --date.",
                // and statement gives "--detainee, --from, --to et --pdf". For the recap the last
                // item is always "--pdf ou --xlsx".
                const QString last = o.kind == QLatin1String("recap") ? QStringLiteral("--pdf ou --xlsx") : named.takeLast();
                throw Refusal{QStringLiteral("report %1 demande %2.").arg(o.kind, named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last)};
            }
            allowed += needed + kind->optional;
            // The statement checks its period as its window does, from the texts typed.
            o.fromText = p.value(fromOpt).trimmed();
            o.untilText = p.value(toOpt).trimmed();
            // The statement parses its dates silently, so an invalid text leaves an invalid date
            // for checkPeriod to refuse. Other kinds refuse at once through dateOption.
            const bool typedPeriod = o.kind == QLatin1String("statement");
            if (p.isSet(fromOpt))
                o.from = typedPeriod ? Formats::parseDate(o.fromText) : dateOption(p, QStringLiteral("from"));
            if (p.isSet(toOpt))
                o.until = typedPeriod ? Formats::parseDate(o.untilText) : dateOption(p, QStringLiteral("to"));
            if (p.isSet(dateOpt))
                o.day = dateOption(p, QStringLiteral("date"));
            // Output paths are made absolute, so checks and messages name the full path.
            if (p.isSet(pdfOpt))
                o.pdf = QFileInfo(p.value(pdfOpt)).absoluteFilePath();
            if (p.isSet(xlsxOpt))
                o.xlsx = QFileInfo(p.value(xlsxOpt)).absoluteFilePath();
            o.detainee = p.value(detaineeOpt).trimmed();
            // Transfer and establishment ids must be at least 1. An establishment left unset stays
            // 0, meaning every destination.
            if (p.isSet(transferOpt))
                o.transfer = number(p, QStringLiteral("transfer"), 1, std::numeric_limits<int>::max(), QStringLiteral("Transfert"));
            if (p.isSet(establishmentOpt))
                o.establishment = number(p, QStringLiteral("establishment"), 1, std::numeric_limits<int>::max(), QStringLiteral("Etablissement"));
        }
        if (p.isSet(yearOpt))
            o.year = number(p, QStringLiteral("year"), FirstFiscalYear, LastFiscalYear, QStringLiteral("Exercice"));
        // Outside report, --to is a path (the backup folder or the canteen file or folder), not a
        // date.
        if (!isReport)
            o.to = p.value(toOpt);
        // These are read for every command, but the allowed check below accepts them only for
        // recompute.
        o.login = p.value(loginOpt);
        o.passwordFile = p.value(passwordFileOpt);
        const bool canteen = o.command == QLatin1String("canteen-export");
        if (canteen || o.kind == QLatin1String("negatives")) {
            if (!p.isSet(monthOpt) || !p.isSet(operationOpt))
                throw Refusal{QStringLiteral("%1 demande --month M et --operation N.").arg(canteen ? o.command : QStringLiteral("report negatives"))};
            // The month must be 1..12 and the operation 1..OpsPerMonthInFile, for both
            // canteen-export and report negatives.
            o.month = number(p, QStringLiteral("month"), 1, 12, QStringLiteral("Mois"));
            o.operation = number(p, QStringLiteral("operation"), 1, CanteenFiles::OpsPerMonthInFile, QStringLiteral("Numéro de cantine"));
        }
        if (canteen)
            allowed << QStringLiteral("month") << QStringLiteral("operation") << QStringLiteral("to");
        else if (o.command == QLatin1String("backup"))
            allowed << QStringLiteral("to");
        else if (o.command == QLatin1String("recompute"))
            allowed << QStringLiteral("login") << QStringLiteral("password-file");
        // Any option given outside the allowed set refuses the command. For example, backup
        // --login x is refused and names the command.
        for (const QString &name : p.optionNames())
            if (!allowed.contains(name))
                throw Refusal{QStringLiteral("L'option --%1 ne s'applique pas à la commande %2.").arg(name, isReport ? o.command + QLatin1Char(' ') + o.kind : o.command)};

        // --home overrides the folder passed in. The folder is made absolute with a trailing '/'
        // and must exist.
        QString folder = p.isSet(homeOpt) ? p.value(homeOpt) : home;
        folder = QDir(folder).absolutePath() + QLatin1Char('/');
        if (!QFileInfo(folder).isDir())
            throw Refusal{QStringLiteral("Dossier d'installation introuvable : ") + folder};
        AppState &st = appState();
        prepareState(st, folder, exeName, o.year);
        if (o.command == QLatin1String("backup"))
            return backup(st, o, out);
        if (o.command == QLatin1String("verify"))
            return verify(st, out);
        if (o.command == QLatin1String("recompute"))
            return recompute(st, o, out, err);
        if (canteen)
            return canteenExport(st, o, out);
        if (isReport)
            return report(st, o, out);
        // Only check-balances remains here. It returns Found when any balance differs.
        auto dm = openYear(st);
        return printDifferences(*dm, out) > 0 ? Found : Clean;
    } catch (const Refusal &r) {
        err << QString(r.message).replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
    } catch (const AppError &e) {
        // An AppError from anywhere in the command gets the same in-use mapping as in openYear.
        err << QString(inUseText(e.message()) ? InUse : e.message()).replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
    }
    return CouldNotRun;
}

} // namespace AdminCommands
