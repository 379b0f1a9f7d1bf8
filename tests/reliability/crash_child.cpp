// One long write on an installation folder, run to its end unless it is
// killed: the crash test starts it, and kills it (with everything it started)
// at a moment of its choosing.
//
//   crash_child <installation folder> <operation>
//
// operation: canteen, closing, ledger, restore, spreadsheet. The folder holds
// Data/ORN_DB_2019.FDB and Temp/, and what the operation reads:
// GREF_SEPT_2.DAT (canteen), sauvegarde.fbk (restore). Exit code 0 when the
// operation ended well, 2 when it failed (the reason on the error stream),
// 3 for a wrong command line.
#include "AppState.h"
#include "Backup.h"
#include "Canteen.h"
#include "Clock.h"
#include "Errors.h"
#include "ExcelImport.h"
#include "FiscalYears.h"
#include "Ledger.h"
#include "UDM.h"
#include "Workbook.h"
#include "YearFixture.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

constexpr int kYear = 2019;
// Rows of the register the spreadsheet operation loads.
constexpr int kRegisterRows = 5000;

AppState installation(const QString &folder)
{
    AppState st = YearFixture::installation(folder, kYear);
    st.CurrentLogin = QStringLiteral("CRASH");
    return st;
}

Workbook::Cell text(const QString &value)
{
    Workbook::Cell c;
    c.type = value.isEmpty() ? Workbook::Cell::Empty : Workbook::Cell::Text;
    c.text = value;
    return c;
}

Workbook::Cell number(double value)
{
    Workbook::Cell c;
    c.type = Workbook::Cell::Number;
    c.number = value;
    return c;
}

Workbook::Cell day(const QDate &value)
{
    Workbook::Cell c;
    c.type = Workbook::Cell::Date;
    c.date = value;
    return c;
}

// The earlier bookkeeping's register: every seventh detainee has left (not
// loaded), effects and establishments repeat so that some are created and
// most are found again.
Workbook::Sheet registerSheet(const QString &folder)
{
    Workbook::Sheet s;
    s.file = folder + QStringLiteral("PRINC_2013.XLS");
    s.name = QStringLiteral("DETENU");
    s.columns = {QStringLiteral("NO_ECROU"), QStringLiteral("NOM"), QStringLiteral("DATE_IN"), QStringLiteral("DATE_OUT"),
                 QStringLiteral("SOLDE"), QStringLiteral("EFFET"), QStringLiteral("ID_ETAB")};
    const QStringList effects{QStringLiteral("ساعة;"), QStringLiteral("قلم;ساعة;"), QString(), QStringLiteral("خاتم;قلم;")};
    const QStringList places{QString(), QStringLiteral("Setif"), QStringLiteral("وهران"), QString(), QStringLiteral("Blida")};
    for (int i = 1; i <= kRegisterRows; ++i) {
        Workbook::Sheet::Row r;
        r.number = i + 1;
        r.cells = {text(QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0'))),
                   text(QStringLiteral("سجين %1").arg(i)),
                   day(QDate(kYear, 1, 1).addDays(i % 300)),
                   i % 7 == 0 ? day(QDate(kYear, 2, 1)) : Workbook::Cell(),
                   number((i % 500) * 3.25),
                   text(effects[i % effects.size()]),
                   text(places[i % places.size()])};
        s.rows.push_back(r);
    }
    return s;
}

void run(TDM &dm, AppState &st, const QString &folder, const QString &operation)
{
    if (operation == QLatin1String("canteen")) {
        const auto import = Canteen::Import::read(dm, folder + QStringLiteral("GREF_SEPT_2.DAT"));
        const int written = import.apply(dm, QDate(kYear, 9, 21), true);
        std::printf("canteen: %d expense(s)\n", written);
    } else if (operation == QLatin1String("closing")) {
        FiscalYears::BuildNextYear(dm);
        dm.OpenYearDatabase();
        const auto report = FiscalYears::CarryAgain(dm);
        std::printf("closing: %d carried, %d note(s)\n", report.carried, int(report.notes.size()));
    } else if (operation == QLatin1String("ledger")) {
        const auto result = Ledger::compute(dm, st.CurrentLogin, 0, QDate(kYear, 1, 1), QDate(kYear, 12, 31));
        std::printf("ledger: %d line(s)\n", result.lines);
    } else if (operation == QLatin1String("restore")) {
        const auto out = Backup::restore(dm, folder + QStringLiteral("sauvegarde.fbk"), [](const QString &) { return true; });
        if (!out.ok)
            throw AppError(out.message);
        std::printf("restore: done\n");
    } else if (operation == QLatin1String("spreadsheet")) {
        const auto out = ExcelImport::run(dm, st, ExcelImport::command("btnInTrans"), registerSheet(folder));
        std::printf("spreadsheet: %d detainee(s)\n", out.written);
    } else {
        throw AppError(QStringLiteral("unknown operation: ") + operation);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: crash_child <installation folder> <operation>\n");
        return 3;
    }
    QString folder = QDir(args[1]).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // As the program does at start-up: the engine's lock and sort files in the
    // installation's temporary folder, unless the environment names others.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder + QStringLiteral("Temp/")));
    if (!qEnvironmentVariableIsSet("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(folder + QStringLiteral("Temp/")));
    // Every run writes the same rows at the same moment.
    Clock::setFixed(QDateTime(QDate(kYear, 9, 20), QTime(10, 15)));

    AppState st = installation(folder);
    try {
        TDM dm(st, true);
        run(dm, st, folder, args[2]);
        dm.Disconnect();
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args[2]), qPrintable(QString(e.message()).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        return 2;
    } catch (const std::exception &e) {
        // A refusal already shown on the error stream (SilentAbort), or worse.
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args[2]), e.what());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
