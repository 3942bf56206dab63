#include "ClickableLabel.h"
#include "DhExch.h"
#include "Sys_Main.h"
#include "Sys_Strt.h"
#include "TestSeams.h"
#include "UpdaterHandOff.h"
#include "Unv_DM.h"
#include "Unv_OPas.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

// The start screen's ways on, with the real password dialog driven by keys.
class TestStartScreen : public QObject {
    Q_OBJECT

private:
    TestSeams* seams = nullptr;
    QTimer poller;
    QString pendingText;
    Qt::Key pendingKey = Qt::Key_End;
    bool dialogShown = false;

    // Answers the next password dialog: types text and presses key (End accepts, Esc cancels).
    void answerDialog(const QString& text, Qt::Key key)
    {
        dialogShown = false;
        pendingText = text;
        pendingKey = key;
        poller.start(10);
    }

    void typeWhenShown()
    {
        if (QApplication::activeModalWidget() != UnvFOPas)
            return;
        poller.stop();
        dialogShown = true;
        QTest::keyClicks(UnvFOPas->Ed_Pass, pendingText);
        QTest::keyClick(UnvFOPas->Ed_Pass, pendingKey);
    }

    // The console's opening ran: its DLL check told the server's error, the program goes on, and
    // no password reached the message.
    void verifyConsoleReached()
    {
        const QStringList texts = seams->prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("127.0.0.1")), qPrintable(texts.first()));
        QVERIFY(!texts.first().contains(QStringLiteral("secret")));
        QVERIFY(seams->platform.halts.isEmpty());
        QVERIFY(SysFStrt->isVisible());
    }

private slots:
    void initTestCase()
    {
        // The console's opening meets a DLL server that refuses connections: it fails at once, so
        // the tests see that the console was reached without a window left open.
        qputenv("KOR5100_FTP", "ftp://kor:secret@127.0.0.1:1/");
        seams = new TestSeams;
        connect(&poller, &QTimer::timeout, this, &TestStartScreen::typeWhenShown);
        InitDhExch(QCoreApplication::applicationFilePath());
        CreateWindows();
        SysFStrt->show();
    }

    void cleanupTestCase()
    {
        DestroyWindows();
        delete seams;
    }

    void init()
    {
        poller.stop();
        seams->prompter.clear();
        seams->platform.halts.clear();
        seams->platform.keys = {};
    }

    void showsHeaderAndVersion()
    {
        QCOMPARE(SysFStrt->L_Nag->text(), QStringLiteral("11.2/32bit"));
        const QString ver = SysFStrt->L_Ver->text();
        QVERIFY2(ver.startsWith(QStringLiteral("ver.: ")) && ver.contains(QStringLiteral("  z dn.: "))
                     && ver.endsWith(QLatin1Char('*')),
                 qPrintable(ver));
        QCOMPARE(SysFStrt->Pn_Dalej->text(), QStringLiteral("DALEJ  >>"));
        QCOMPARE(SysFStrt->Pn_Wyj->text(), QStringLiteral("WYJDŹ"));
        QCOMPARE(SysFStrt->Label3->text(), QStringLiteral("Update"));
    }

    void dalejPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("refused");
        QTest::newRow("right password") << QStringLiteral("demo5100") << int(Qt::Key_End) << false;
        QTest::newRow("right password, blanks around") << QStringLiteral("  demo5100 ") << int(Qt::Key_End) << false;
        QTest::newRow("wrong password") << QStringLiteral("demo") << int(Qt::Key_End) << true;
        QTest::newRow("cancelled") << QStringLiteral("demo5100") << int(Qt::Key_Escape) << true;
    }

    // A refused or cancelled password ends the program (exit code 0) after its message.
    void dalejPassword()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, refused);
        answerDialog(typed, Qt::Key(key));
        QTest::mouseClick(SysFStrt->Pn_Dalej, Qt::LeftButton);
        QVERIFY(dialogShown);
        if (refused) {
            QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Niewłaściwa autoryzacja !")});
            QCOMPARE(seams->platform.halts, QList<int>{0});
        } else {
            verifyConsoleReached();
        }
    }

    void updatePassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("refused");
        QTest::newRow("right password") << QStringLiteral("demo5100") << int(Qt::Key_End) << false;
        QTest::newRow("wrong password") << QStringLiteral("nope") << int(Qt::Key_End) << true;
        QTest::newRow("cancelled") << QStringLiteral("demo5100") << int(Qt::Key_Escape) << true;
    }

    // "Update" goes on only with the password: the monitor's program update asks its main-file
    // question and, with the program file handed to the updater (ExitForUpdate), the start screen
    // then closes; refused or cancelled, nothing is shown and the screen stays.
    void updatePassword()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, refused);
        ExitForUpdate = true;
        const auto restore = qScopeGuard([] {
            ExitForUpdate = false;
            SysFStrt->show();
        });
        answerDialog(typed, Qt::Key(key));
        if (!refused)
            seams->prompter.answers << false;
        QTest::mouseClick(SysFStrt->Label3, Qt::LeftButton);
        QVERIFY(dialogShown);
        QCOMPARE(seams->prompter.texts(), refused ? QStringList() : QStringList{MainFileQuestion});
        QVERIFY(seams->platform.halts.isEmpty());
        QCOMPARE(SysFStrt->isVisible(), refused);
    }

    // Ctrl+Shift with Scroll Lock on skips the dialog.
    void serviceKeysSkipTheDialog()
    {
        seams->platform.keys = {true, true, true, false};
        for (ClickableLabel* way : {SysFStrt->Label3, SysFStrt->Pn_Dalej}) {
            seams->prompter.clear();
            if (way == SysFStrt->Label3)
                seams->prompter.answers << false;
            answerDialog(QString(), Qt::Key_Escape);
            QTest::mouseClick(way, Qt::LeftButton);
            poller.stop();
            QVERIFY(!dialogShown);
            if (way == SysFStrt->Label3)
                QCOMPARE(seams->prompter.texts(), QStringList{MainFileQuestion});
        }
        verifyConsoleReached();
    }

    // "--quick": the same password, then the quick installer in place of the start screen.
    void quickInstallerAfterThePassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("right password") << QStringLiteral("demo5100") << false;
        QTest::newRow("wrong password") << QStringLiteral("demo") << true;
    }

    void quickInstallerAfterThePassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        bool quickShown = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == SysFMain) {
                quickShown = true;
                SysFMain->reject();
            }
        });
        closer.start(10);
        answerDialog(typed, Qt::Key_End);
        SysFStrt->RunQuickInstaller();
        QVERIFY(dialogShown);
        QCOMPARE(quickShown, !refused);
        QCOMPARE(seams->prompter.texts(), refused ? QStringList{QStringLiteral("Niewłaściwa autoryzacja !")} : QStringList());
        QCOMPARE(seams->platform.halts, refused ? QList<int>{0} : QList<int>());
    }

    void exitEndsTheProgram()
    {
        QTest::mouseClick(SysFStrt->Pn_Wyj, Qt::LeftButton);
        QCOMPARE(seams->platform.halts, QList<int>{0});
    }

    // Catalogue settings libpq refuses stop the start: one message naming the variable and none of
    // its value, and no window made.
    void refusedCatalogueSettingsStopTheStart()
    {
        DestroyWindows();
        qputenv("KOR5100_CATALOGUE", "host=db password='secret");
        const auto restart = qScopeGuard([] {
            qunsetenv("KOR5100_CATALOGUE");
            CreateWindows();
            SysFStrt->show();
        });
        QVERIFY(!CreateWindows());
        const QStringList texts = seams->prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("KOR5100_CATALOGUE")), qPrintable(texts.first()));
        QVERIFY(!texts.first().contains(QStringLiteral("secret")));
        QCOMPARE(SysFStrt, static_cast<TSysFStrt*>(nullptr));
        QCOMPARE(UnvFDM, static_cast<TUnvFDM*>(nullptr));
    }
};

QTEST_MAIN(TestStartScreen)
#include "tst_startscreen.moc"
