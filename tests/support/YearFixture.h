#pragma once

#include "AppState.h"
#include "UDM.h"

#include <QTemporaryDir>

#include <memory>

// A temporary installation folder with a fresh year database, copied from a
// template that is created once per test program.
class YearFixture
{
public:
    explicit YearFixture(int year = 2019);
    ~YearFixture();

    AppState &state() { return m_state; }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // Another year's file in the same folder (a fresh one, from the template).
    QString addYear(int year);
    // Opens the year database through a data module (as at start-up).
    TDM &dm();
    // Closes the data module, if any.
    void closeDm();

    // The embedded installation in a folder (ending with "/"): its settings,
    // Data/ and Temp/, the year's file in Data/.
    static AppState installation(const QString &folder, int year);
    // Creates the template on first use and returns its path.
    static QString templatePath();
    static void prepareEngineEnvironment();

private:
    QTemporaryDir m_dir;
    AppState m_state;
    std::unique_ptr<TDM> m_dm;
};
