// The message dialog, the information window and the window helpers.
#include "AppState.h"
#include "IniFile.h"
#include "Application.h"
#include "Errors.h"
#include "GuiServices.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UError.h"
#include "UHelpers.h"
#include "UInfos.h"
#include "UGetPeriode.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The slots cover the message dialog's size, captions, keys and results; the information window;
// the saving of window placement; the handlers for uncaught errors; the ScriptedUi harness; the
// colouring of edit fields; and the period dialog.
class TestDialogs : public QObject
{
    Q_OBJECT

    // Shows the dialog modally and acts on it once it is up.
    static int execWith(QDialog &dialog, std::function<void(QDialog &)> act)
    {
        // The zero-delay timer only fires once exec has started its own event loop, so act always
        // sees the dialog already shown. Tying the timer to the dialog drops it if the dialog is
        // destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, act]() { act(dialog); });
        return dialog.exec();
    }

private Q_SLOTS:
    void initTestCase() { SetPausesEnabled(false); }

    void heightFollowsTheText()
    {
        TfrmError one(QStringLiteral("Provision insuffisante !"), Msg::Information, Msg::Ok);
        // A one-line message keeps the minimum message height of 63. The dialog height is 165 = 63
        // + 102, the same 102 pixels the ten-line case adds.
        QCOMPARE(one.messageHeight(), 63);
        QCOMPARE(one.height(), 165);
        QCOMPARE(one.width(), 524);
        QCOMPARE(one.message()->geometry(), QRect(60, 4, 425, 81));

        QStringList lines;
        for (int i = 1; i <= 10; ++i)
            lines << QStringLiteral("Ligne %1").arg(i);
        // The lines are joined with carriage returns, and the label must show them as newlines.
        TfrmError ten(lines.join(QLatin1Char('\r')), Msg::Error, Msg::Ok);
        // The expected height is the text wrapped at the label's width of 425, in the label's
        // font, plus 10. The next check makes sure ten lines go past the 63 minimum, so this case
        // really tests growth.
        const int textHeight = QFontMetrics(ten.message()->font()).boundingRect(QRect(0, 0, 425, 100000), Qt::TextWordWrap,
                                                                                 lines.join(QLatin1Char('\n'))).height();
        QVERIFY(textHeight + 10 > 63);
        QCOMPARE(ten.messageHeight(), textHeight + 10);
        QCOMPARE(ten.height(), textHeight + 10 + 102);
        QCOMPARE(ten.message()->text(), lines.join(QLatin1Char('\n')));
    }

    void captionsAndButtons()
    {
        // Each kind has its caption. Custom uses the program's title and is the only kind without
        // an icon.
        const QList<QPair<int, QString>> captions = {{Msg::Warning, "Avertissement"}, {Msg::Error, "Erreur"},
                                                     {Msg::Information, "Information"}, {Msg::Confirmation, "Confirmation"},
                                                     {Msg::Custom, "Gestion des détenus"}};
        for (const auto &[kind, caption] : captions) {
            TfrmError d(QStringLiteral("x"), kind, Msg::Ok);
            QCOMPARE(d.windowTitle(), caption);
            QCOMPARE(d.findChild<QLabel *>(QStringLiteral("imgIcon")) != nullptr, kind != Msg::Custom);
        }
        TfrmError all(QStringLiteral("x"), Msg::Confirmation, Msg::YesNoCancel);
        QCOMPARE(all.button(Msg::Yes)->text(), QStringLiteral("&Oui"));
        QCOMPARE(all.button(Msg::No)->text(), QStringLiteral("&Non"));
        QCOMPARE(all.button(Msg::Cancel)->text(), QStringLiteral("Annuler"));
        // Left to right, centred, at the same height.
        const QRect yes = all.button(Msg::Yes)->geometry(), no = all.button(Msg::No)->geometry(),
                    cancel = all.button(Msg::Cancel)->geometry();
        QVERIFY(yes.left() < no.left() && no.left() < cancel.left());
        // The buttons sit 70 pixels above the dialog's bottom edge.
        QCOMPARE(yes.top(), all.height() - 70);
        QCOMPARE(cancel.top(), yes.top());
        // The buttons are centred when the gap left of Yes equals the gap right of Cancel in the
        // 524-wide dialog. Adding 1 to right() accounts for QRect's inclusive right edge, and one
        // pixel of rounding is allowed.
        QVERIFY(qAbs(yes.left() - (524 - cancel.right() - 1)) <= 1);
    }

    void keysAndResults_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Enter gives the first button, Yes or OK. Escape gives No on Yes/No, Cancel when there is
        // a Cancel button, and OK on an OK-only box. A key of 0 stands for the close box, which
        // returns mrCancel even without a Cancel button.
        QTest::newRow("Yes/No Enter") << Msg::YesNo << int(Qt::Key_Return) << int(Msg::mrYes);
        QTest::newRow("Yes/No Esc") << Msg::YesNo << int(Qt::Key_Escape) << int(Msg::mrNo);
        QTest::newRow("Yes/No/Cancel Esc") << Msg::YesNoCancel << int(Qt::Key_Escape) << int(Msg::mrCancel);
        QTest::newRow("OK Enter") << int(Msg::Ok) << int(Qt::Key_Return) << int(Msg::mrOk);
        QTest::newRow("OK Esc") << int(Msg::Ok) << int(Qt::Key_Escape) << int(Msg::mrOk);
        QTest::newRow("Yes/No close box") << Msg::YesNo << 0 << int(Msg::mrCancel);
    }

    void keysAndResults()
    {
        QFETCH(int, buttons);
        QFETCH(int, key);
        QFETCH(int, result);
        TfrmError d(QStringLiteral("Quitter l'application ?"), Msg::Confirmation, buttons);
        const int got = execWith(d, [key](QDialog &dlg) {
            if (key)
                QTest::keyClick(&dlg, Qt::Key(key));
            else
                dlg.close();
        });
        QCOMPARE(got, result);
    }

    void guiServicesShowTheDialog()
    {
        GuiServices gui;
        // No ScriptedUi is set up here, so showMessage shows the real dialog. Pressing Escape on
        // it gives mrNo for Yes/No.
        QTimer::singleShot(0, []() {
            if (QWidget *w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(gui.showMessage(QStringLiteral("Supprimer ?"), Msg::Confirmation, Msg::YesNo), int(Msg::mrNo));
    }

    void informationWindow()
    {
        TfrmInfos w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Informations"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        w.setProgressVisible(true);
        // Showing the progress bar adds 15 pixels of height: 150 against 135.
        QCOMPARE(w.size(), QSize(470, 150));
        w.setProgressVisible(false);
        QCOMPARE(w.size(), QSize(470, 135));
        w.setText(QStringLiteral("Vous serez déconnecté dans quelques secondes !\rAction déclenchée par : A  B"));
        QCOMPARE(w.lInfo->text(), QStringLiteral("Vous serez déconnecté dans quelques secondes !\nAction déclenchée par : A  B"));

        // A range of 3 and two steps leave the bar at 2, and the window stays visible while the
        // object lives.
        InfoWindowImpl info(QStringLiteral("Activation en cours, patientez ..."), true);
        info.setRange(3);
        info.step();
        info.step();
        QCOMPARE(info.window()->ProgressBar1->value(), 2);
        QVERIFY(info.window()->isVisible());
    }

    void formPlacement()
    {
        QTemporaryDir dir;
        // Placement goes to a file in a temporary folder, and the path is cleared at the end so
        // later slots do not write there.
        appState().WindowSettingsFile = dir.filePath(QStringLiteral("gestion-detenus.INI"));
        QDialog fixed;
        fixed.setObjectName(QStringLiteral("frmFixe"));
        fixed.setFixedSize(300, 200);
        QDialog sizable;
        sizable.setObjectName(QStringLiteral("frmLibre"));
        sizable.resize(300, 200);
        // Both windows take the saved position, but only the resizable one takes the saved size.
        // The fixed one keeps 300 by 200.
        for (QDialog *w : {&fixed, &sizable}) {
            IniFile ini(appState().WindowSettingsFile);
            ini.writeInteger(w->objectName(), QStringLiteral("TOP"), 40);
            ini.writeInteger(w->objectName(), QStringLiteral("LEFT"), 50);
            ini.writeInteger(w->objectName(), QStringLiteral("WIDTH"), 640);
            ini.writeInteger(w->objectName(), QStringLiteral("HEIGHT"), 480);
            RestoreFormPlacement(w);
            QCOMPARE(w->pos(), QPoint(50, 40));
        }
        QCOMPARE(fixed.size(), QSize(300, 200));
        QCOMPARE(sizable.size(), QSize(640, 480));

        sizable.setGeometry(10, 20, 500, 400);
        // Saving writes the current geometry, so LEFT reads back as 10 and HEIGHT as 400.
        SaveFormPlacement(&sizable);
        const IniFile back(appState().WindowSettingsFile);
        QCOMPARE(back.readInteger(QStringLiteral("frmLibre"), QStringLiteral("LEFT"), 0), 10);
        QCOMPARE(back.readInteger(QStringLiteral("frmLibre"), QStringLiteral("HEIGHT"), 0), 400);
        appState().WindowSettingsFile.clear();
    }

    void writeRefusedAndDefaultHandler()
    {
        ScriptedUi ui;
        ui.expectMessage(Msg::Error, QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
        // WriteRefused shows the security error and then throws SilentAbort.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, WriteRefused());
        // The default handler: the error's own message under the program's title; nothing for a silent abort.
        ui.expectMessage(Msg::Custom, QStringLiteral("Montant hors limites"));
        // AppError and std::runtime_error both show their message with the Custom kind. The
        // SilentAbort between them must show nothing, since no message is scripted for it.
        HandleUncaught(std::make_exception_ptr(AppError(QStringLiteral("Montant hors limites"))));
        HandleUncaught(std::make_exception_ptr(SilentAbort()));
        ui.expectMessage(Msg::Custom, QStringLiteral("boom"));
        HandleUncaught(std::make_exception_ptr(std::runtime_error("boom")));
        VERIFY_UI(ui);
    }

    void uncaughtErrorsInEventsAreShownAndTheProgramGoesOn()
    {
        struct Thrower : QObject
        {
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::User)
                    throw AppError(QStringLiteral("Commande abandonnée"));
                return QObject::event(e);
            }
        } thrower;
        ScriptedUi ui;
        ui.expectMessage(Msg::Custom, QStringLiteral("Commande abandonnée"));
        // The event throws while processEvents delivers it. The slot only passes if the exception
        // is caught, its message is shown and processEvents returns.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        VERIFY_UI(ui);
    }

    void scriptedDialogsHarness()
    {
        ScriptedUi ui;
        // A modal window is driven by the test, and its result comes back.
        QDialog d;
        d.setObjectName(QStringLiteral("frmEssai"));
        // The scripted action is matched by the window's object name and runs while the window is
        // shown. Its accept() becomes the result of execModal.
        ui.expectModal(QStringLiteral("frmEssai"), [](QDialog *w) {
            QVERIFY(w->isVisible());
            w->accept();
        });
        ui.expectInput(QStringLiteral("Numéro d'écrou :"), QStringLiteral("A12"));
        ui.expectOpenFile(QStringLiteral("/tmp/image.bmp"));
        // The last argument is the answer the script gives, so ShowMessageDialog below returns
        // mrNo without showing anything.
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Quitter l'application ?"), Msg::mrNo);
        QCOMPARE(ui.execModal(&d), int(QDialog::Accepted));
        QCOMPARE(ui.inputText(QStringLiteral("Recherche"), QStringLiteral("Numéro d'écrou :"), QString()), std::optional<QString>(QStringLiteral("A12")));
        QCOMPARE(ui.chooseOpenFile(QStringLiteral("Image"), QString(), QStringLiteral("Fichiers bitmap (*.bmp)|*.BMP")), QStringLiteral("/tmp/image.bmp"));
        QCOMPARE(ShowMessageDialog(QStringLiteral("Quitter l'application ?"), Msg::Confirmation, Msg::YesNo), int(Msg::mrNo));
        VERIFY_UI(ui);

        // Anything unannounced, out of order or left unanswered fails.
        ui.expectMessage(Msg::Information, QStringLiteral("attendu"));
        ui.expectFolder(QStringLiteral("/tmp"));
        // This error box was never announced, while the information message and the folder chooser
        // stay unused. verify must fail and name both.
        ShowErrorBox(QStringLiteral("imprévu"));
        QString why;
        QVERIFY(!ui.verify(&why));
        QVERIFY(why.contains(QStringLiteral("imprévu")) && why.contains(QStringLiteral("folder chooser")));
        // A modal window that was not announced returns Rejected without being shown.
        QCOMPARE(ui.execModal(&d), int(QDialog::Rejected)); // not announced: not even shown
        QVERIFY(!ui.verify());
    }

    void colourEditPanel()
    {
        // Colours are given as 0xRRGGBB, so 0xF2F2F2 is 242, 242, 242.
        appState().EditColor = 0xFFFFFF;
        appState().DisabledEditColor = 0xF2F2F2;
        QWidget panel;
        auto *on = new QLineEdit(&panel);
        auto *off = new QLineEdit(&panel);
        off->setEnabled(false);
        auto *label = new QLabel(&panel);
        const QColor labelBase = label->palette().color(QPalette::Base);
        // With true, enabled edits get EditColor and disabled ones get DisabledEditColor. Labels
        // keep their own base colour.
        ColourEditPanel(&panel, true);
        QCOMPARE(on->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(off->palette().color(QPalette::Base), QColor(242, 242, 242));
        QCOMPARE(label->palette().color(QPalette::Base), labelBase);
        // With false, even the enabled edit takes the disabled colour.
        ColourEditPanel(&panel, false);
        QCOMPARE(on->palette().color(QPalette::Base), QColor(242, 242, 242));
        QVERIFY(AverageCharSize(panel.font()).width() > 0);
    }
    void periodDialog()
    {
        YearFixture::prepareEngineEnvironment();
        ScriptedUi ui;
        YearFixture fx(2024);
        TDM &dm = fx.dm();
        // One establishment, with id 3, so the list has a single entry and choosing index 0 gives
        // 3.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (3, 10, 'ORAN', 'وهران')"));
        dm.MAIN_DB.commit();
        // The guard releases the fixed clock when the slot ends, even after a failed check.
        const auto clock = qScopeGuard([] { Clock::setFixed(QDateTime()); });
        // Resetting the shared period makes the next opening the first, which fills in today's
        // month.
        sharedPeriod() = SharedPeriod();
        // First opening of the run: this month, in March and in December.
        for (const auto &[today, start, end] : {std::tuple{QDate(2024, 3, 17), "01/03/2024", "31/03/2024"},
                                                std::tuple{QDate(2024, 12, 5), "01/12/2024", "31/12/2024"}}) {
            Clock::setFixed(QDateTime(today, QTime(9, 0)));
            TfrmGetPeriode d(dm, fx.state(), QStringLiteral("Récap"), false);
            QCOMPARE(d.DateDeb->text(), QLatin1String(start));
            QCOMPARE(d.DateFin->text(), QLatin1String(end));
            // With both dates filled the month list is disabled. The establishment list stays off
            // because the last argument is false.
            QVERIFY(!d.cmbMois->isEnabled() && !d.cmbEtab->isEnabled());
        }
        Clock::setFixed(QDateTime(QDate(2024, 3, 17), QTime(9, 0)));
        {
            // The three refusals, then a month of the fiscal year (February 2024: 29 days).
            TfrmGetPeriode d(dm, fx.state(), QStringLiteral("Récap"), false);
            QCOMPARE(d.lReport->text(), QStringLiteral("Récap"));
            // The three refusals come in order: an unreadable start, a day 32, and a start after
            // the end. The result stays 0 throughout.
            d.DateDeb->setText(QStringLiteral("xx"));
            ui.expectMessage(Msg::Information, QStringLiteral("La Date de début période est incorrecte !"));
            d.Ok();
            d.DateDeb->setText(QStringLiteral("10/03/2024"));
            d.DateFin->setText(QStringLiteral("32/03/2024"));
            ui.expectMessage(Msg::Information, QStringLiteral("La Date de fin période est incorrecte !"));
            d.Ok();
            d.DateFin->setText(QStringLiteral("09/03/2024"));
            ui.expectMessage(Msg::Information, QStringLiteral("La date de début période est supérieure à la date fin période !"));
            d.Ok();
            QCOMPARE(d.result(), 0);
            // The month list is enabled only once both date fields are blank, and spaces count as
            // blank.
            d.DateDeb->clear();
            QVERIFY(!d.cmbMois->isEnabled());
            d.DateFin->setText(QStringLiteral("  "));
            QVERIFY(d.cmbMois->isEnabled());
            d.cmbMois->setCurrentIndex(2);
            QCOMPARE(d.cmbMois->currentText(), QStringLiteral("Février"));
            // Picking a month disables the date fields and the date button.
            QVERIFY(!d.DateDeb->isEnabled() && !d.btnDateF->isEnabled());
            d.Ok();
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(sharedPeriod().start, QDate(2024, 2, 1));
            // 2024 is a leap year, so February ends on the 29th.
            QCOMPARE(sharedPeriod().end, QDate(2024, 2, 29));
            // -1 is stored when no establishment is chosen.
            QCOMPARE(sharedPeriod().establishment, -1);
        }
        {
            // The last period pre-fills another caller's dialog; one date for both is accepted.
            TfrmGetPeriode d(dm, fx.state(), QStringLiteral("Impression de la liste des transferts"), true);
            QCOMPARE(d.DateDeb->text(), QStringLiteral("01/02/2024"));
            QCOMPARE(d.DateFin->text(), QStringLiteral("29/02/2024"));
            QVERIFY(d.cmbEtab->isEnabled());
            QCOMPARE(d.cmbEtab->count(), 1);
            QCOMPARE(d.cmbEtab->currentIndex(), -1);
            // An end date equal to the start is accepted.
            d.DateFin->setText(QStringLiteral("01/02/2024"));
            d.cmbEtab->setCurrentIndex(0);
            d.Ok();
            QCOMPARE(sharedPeriod().end, QDate(2024, 2, 1));
            QCOMPARE(sharedPeriod().establishment, 3);
        }
        VERIFY_UI(ui);
    }
};

int main(int argc, char **argv)
{
    // The program's own application object is built instead of using QTEST_MAIN, so the test
    // events run under it.
    TApplication app(argc, argv);
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialogs.moc"
