/*
 * Tries the platform's candidate calculators in order and starts the first one found on the PATH
 * as a detached process. Quit signals are unblocked in the child. Once a candidate is found, its
 * start result is returned and later candidates are not tried.
 */
#include "Calculator.h"

#include "ChildProcess.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

CalculatorStart StartCalculator()
{
#ifdef Q_OS_WIN
    const QStringList candidates{QStringLiteral("calc.exe")};
#else
    const QStringList candidates{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                                 QStringLiteral("xcalc")};
#endif
    for (const QString &name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            continue;
        // errno is cleared first, so an ENOMEM seen after a failed start comes from this attempt.
        errno = 0;
        QProcess process;
        process.setProgram(path);
        RestoreChildSignals(process);
        if (process.startDetached())
            return CalculatorStart::Started;
        return errno == ENOMEM ? CalculatorStart::OutOfMemory : CalculatorStart::Failed;
    }
    return CalculatorStart::NotFound;
}
