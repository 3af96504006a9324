// The download browser and the upload window, opened from the main window's
// buttons and driven with real mouse and key events, against a scripted stub
// server and the real logo server.
#include "files/editor.h"
#include "protocol/reply.h"
#include "support/logo_servers.h"
#include "web/transfer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Logo i of the stub's catalogue: pixel (0, i % 14) marks its leftmost column,
// and pixel (i % 72, 13 - i % 14) makes each one different.
logo::Bitmap catalogue_logo(int i)
{
    logo::Bitmap b;
    b.set_pixel(0, i % logo::HEIGHT);
    b.set_pixel(i % logo::WIDTH, logo::HEIGHT - 1 - i % logo::HEIGHT);
    return b;
}

// The replies of a server that holds `total` logos in every category.
QByteArray catalogue_reply(const QString& target, int total)
{
    const QUrlQuery query(QUrl(target).query());
    const int offset = query.queryItemValue("od_poz").toInt();
    if (offset >= total)
        return QByteArray::fromStdString(std::string(protocol::EMPTY_REPLY));
    std::string reply = protocol::reply_head(offset / 25 + 1, (total + 24) / 25);
    for (int i = offset; i < std::min(total, offset + 25); ++i)
        reply += protocol::reply_record("Logo" + std::to_string(i), catalogue_logo(i).hex(), i);
    return QByteArray::fromStdString(reply);
}

void click(QWidget* w)
{
    // An option button is clicked on its round mark, other controls in their middle.
    const QPoint at = qobject_cast<QRadioButton*>(w) ? QPoint(7, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

QPoint cell_centre(GridControl* grid, int row, int col) { return grid->cell_rect(row, col).center(); }

// What a balancer answers when no server is up: an HTML page.
StubServer::Script balancer_error_page()
{
    return StubServer::ok("<html><body><h1>503 Service Unavailable</h1>\nNo server is available to handle this "
                          "request.\n</body></html>\n",
                          "503 Service Unavailable", "text/html");
}

// A status label shows its whole text, in plain text, inside its window.
void status_shown_whole(const QDialog& w, const char* name, const char* what)
{
    const QLabel* l = child<QLabel>(w, name);
    QVERIFY2(l->textFormat() == Qt::PlainText, what);
    QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(QString(what) + ": " + l->text()));
    QVERIFY2(w.rect().contains(l->geometry()), qPrintable(QString(what) + ": " + l->text()));
}

}  // namespace

// An editor whose web windows talk to the server at `server`, with its settings in a scratch folder.
struct WebEditor : Editor {
    QTemporaryDir folder;

    explicit WebEditor(const QString& server)
    {
        form.services().settings = make_settings_store(folder.filePath("TELORIKA.ini"));
        form.services().settings->set_value("Web", "Server", server);
        form.show();
    }
    void browse(ScriptedModal::Script script)
    {
        scripts.push_back(std::move(script));
        click(child<QWidget>(form, "from_net"));
    }
    void upload(ScriptedModal::Script script)
    {
        scripts.push_back(std::move(script));
        click(child<QWidget>(form, "to_net"));
    }
};

// Every option and one-line label shows its whole text where it was placed.
void texts_fit(QDialog& w)
{
    for (const QRadioButton* b : w.findChildren<QRadioButton*>())
        QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->wordWrap())
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
}

// The browser's controls by their given names.
struct Browser {
    QDialog& w;
    GridControl* grid() const { return child<GridControl>(w, "tab1"); }
    GridControl* detail() const { return child<GridControl>(w, "Detail_tab"); }
    QWidget* button(const char* name) const { return child<QWidget>(w, name); }
    QRadioButton* option(const char* name) const { return child<QRadioButton>(w, name); }
    QString label(const char* name) const { return child<QLabel>(w, name)->text(); }
    QString status() const { return label("Label1"); }
    QString page() const
    {
        if (!child<QLabel>(w, "Label2")->isVisibleTo(&w))
            return "hidden";
        return "Page " + label("Label3") + " From " + label("Label5");
    }
    bool shown(const char* name) const { return button(name)->isVisibleTo(&w); }
    QString paging() const
    {
        return QString(shown("prev_b") ? "prev" : "-") + "/" + (shown("next_b") ? "next" : "-");
    }
    void find() const { click(button("find_b")); }
    void enter(int row, int col) const { QTest::mouseClick(grid(), Qt::LeftButton, {}, cell_centre(grid(), row, col)); }
    void double_click(int row, int col) const
    {
        enter(row, col);
        QTest::mouseDClick(grid(), Qt::LeftButton, {}, cell_centre(grid(), row, col));
    }
    // The thumbnail drawn in a cell, read back from the screen: dark pixels are set.
    logo::Bitmap thumbnail(int row, int col) const
    {
        const QImage shot = grid()->grab().toImage();
        const QRect r = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(logo::WIDTH, logo::HEIGHT),
                                            grid()->cell_rect(row, col).adjusted(0, 0, -1, -1));
        logo::Bitmap b;
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                b.set_pixel(x, y, qGray(shot.pixel(r.left() + x, r.top() + y)) < 128);
        return b;
    }
    int logos_shown() const
    {
        int n = 0;
        for (int r = 0; r < grid()->rows(); ++r)
            for (int c = 0; c < grid()->cols(); ++c)
                n += grid()->cell_text(r, c).isEmpty() ? 0 : 1;
        return n;
    }
};

class TestWebWindows : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void first_opening_shows_nothing_held()
    {
        StubServer stub;
        WebEditor editor(stub.base());
        editor.browse([](QDialog& w) {
            Browser b{w};
            QCOMPARE(w.windowTitle(), QStringLiteral("Download logos from Internet"));
            QVERIFY(b.option("Option6")->isChecked());
            QCOMPARE(b.option("Option1")->text(), QStringLiteral("Party && Fun"));
            QCOMPARE(b.page(), QStringLiteral("hidden"));
            QVERIFY(!b.grid()->isEnabled());
            QCOMPARE(b.logos_shown(), 0);
            QCOMPARE(b.paging(), QStringLiteral("-/-"));
            QCOMPARE(b.status(), QString());
            QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QString());
            QVERIFY(child<QLabel>(w, "Label1")->font().bold());
        });
        QVERIFY(stub.targets().isEmpty());
    }

    void the_windows_show_their_whole_texts()
    {
        StubServer stub;
        WebEditor editor(stub.base());
        editor.browse([](QDialog& w) { texts_fit(w); });
        editor.upload([](QDialog& w) { texts_fit(w); });
    }

    void paging_buttons_follow_the_pages()
    {
        StubServer stub;
        stub.answer([](const QString& target) { return catalogue_reply(target, 57); });  // pages of 25, 25, 7
        WebEditor editor(stub.base());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            const struct {
                const char* action;
                const char* target;  // the request it sends, if any
                const char* page;
                const char* paging;
                int logos;
            } steps[] = {
                {"Option4", nullptr, "hidden", "-/-", 0},
                {"find_b", "/down.php?od_poz=0&cat=Nature", "Page 1 From 3", "-/next", 25},
                {"next_b", "/down.php?od_poz=25&cat=Nature", "Page 2 From 3", "prev/next", 25},
                {"next_b", "/down.php?od_poz=50&cat=Nature", "Page 3 From 3", "prev/-", 7},
                {"prev_b", "/down.php?od_poz=25&cat=Nature", "Page 2 From 3", "prev/next", 25},
                {"prev_b", "/down.php?od_poz=0&cat=Nature", "Page 1 From 3", "-/next", 25},
                {"next_b", "/down.php?od_poz=25&cat=Nature", "Page 2 From 3", "prev/next", 25},
                {"find_b", "/down.php?od_poz=0&cat=Nature", "Page 1 From 3", "-/next", 25},
                {"next_b", "/down.php?od_poz=25&cat=Nature", "Page 2 From 3", "prev/next", 25},
                // A category hides both and keeps the page; FIND searches the new one.
                {"Option2", nullptr, "Page 2 From 3", "-/-", 25},
                {"find_b", "/down.php?od_poz=0&cat=Love", "Page 1 From 3", "-/next", 25},
            };
            for (const auto& s : steps) {
                const qsizetype before = stub.targets().size();
                click(child<QWidget>(w, s.action));
                const QString step = QStringLiteral("after %1 to %2").arg(s.action, s.page);
                QVERIFY2(stub.targets().size() == before + (s.target ? 1 : 0), qPrintable(step));
                if (s.target)
                    QCOMPARE(stub.targets().back(), QString(s.target));
                QVERIFY2(b.page() == s.page, qPrintable(step + ": " + b.page()));
                QVERIFY2(b.paging() == s.paging, qPrintable(step + ": " + b.paging()));
                QVERIFY2(b.logos_shown() == s.logos, qPrintable(step));
                QCOMPARE(b.status(), QString());
            }
        });
    }

    void a_short_page_and_the_detail_view()
    {
        StubServer stub;
        stub.answer([](const QString& target) { return catalogue_reply(target, 7); });
        WebEditor editor(stub.base());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            b.find();
            QCOMPARE(b.page(), QStringLiteral("Page 1 From 1"));
            QCOMPARE(b.paging(), QStringLiteral("-/-"));
            QCOMPARE(b.grid()->rows(), 2);
            QVERIFY(b.grid()->isEnabled());
            QVERIFY(b.grid()->hasFocus());
            // The first logo is current and shown in detail at once.
            QCOMPARE(bitmap_of(*b.detail()), catalogue_logo(0));
            for (int i = 0; i < 7; ++i) {
                b.enter(i / 5, i % 5);
                QCOMPARE(bitmap_of(*b.detail()), catalogue_logo(i));
                QCOMPARE(b.thumbnail(i / 5, i % 5), catalogue_logo(i));
                QCOMPARE(b.grid()->cell_text(i / 5, i % 5), QStringLiteral("Logo%1 (%1)").arg(i));
            }
            for (int col = 2; col < 5; ++col) {
                b.enter(1, col);
                QCOMPARE(bitmap_of(*b.detail()), logo::Bitmap{});
            }
            // Nothing to take after the last logo.
            b.double_click(1, 3);
            QVERIFY(w.isVisible());
        });
        QCOMPARE(stub.targets().size(), 1);
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
    }

    void the_held_page_comes_back()
    {
        StubServer stub;
        stub.answer([](const QString& target) { return catalogue_reply(target, 57); });
        WebEditor editor(stub.base());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            click(b.option("Option4"));
            b.find();
            click(b.button("next_b"));
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), "typed");
            click(b.button("cancel_b"));
            QVERIFY(!w.isVisible());
        });
        editor.browse([&](QDialog& w) {
            Browser b{w};
            QVERIFY(b.option("Option4")->isChecked());
            QCOMPARE(b.page(), QStringLiteral("Page 2 From 3"));
            QCOMPARE(b.paging(), QStringLiteral("prev/next"));
            QCOMPARE(b.logos_shown(), 25);
            QCOMPARE(b.thumbnail(0, 0), catalogue_logo(25));
            QVERIFY(b.grid()->isEnabled());
            QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QString());
            // Paging goes on from the held offset, as a category search.
            click(b.button("next_b"));
            QCOMPARE(stub.targets().back(), QStringLiteral("/down.php?od_poz=50&cat=Nature"));
        });
        QCOMPARE(stub.targets().size(), 3);
    }

    void a_double_click_takes_the_logo()
    {
        StubServer stub;
        stub.answer([](const QString& target) {
            if (target.startsWith("/used.php"))
                return QByteArray("OK");
            std::string reply = protocol::reply_head(1, 1);
            reply += protocol::reply_record("Rock & Roll #1", catalogue_logo(3).hex(), 12);
            reply += protocol::reply_record("Other", catalogue_logo(4).hex(), 1);
            return QByteArray::fromStdString(reply);
        });
        WebEditor editor(stub.base());
        editor.form.document().rename(QStringLiteral("kept.nol"), QStringLiteral("/somewhere/kept.nol"));
        editor.browse([&](QDialog& w) {
            Browser b{w};
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), "rock & roll");
            b.find();
            QCOMPARE(stub.targets().back(), QStringLiteral("/down.php?od_poz=0&cat=None&str=rock%20%26%20roll"));
            b.double_click(0, 0);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(stub.targets().back(), QStringLiteral("/used.php?name=Rock%20%26%20Roll%20%231"));
        QCOMPARE(editor.bits(), catalogue_logo(3).bits());
        QCOMPARE(editor.preview_bits(), catalogue_logo(3).bits());
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (Rock & Roll #1)"));
        QCOMPARE(editor.name(), QStringLiteral("Rock & Roll #1"));
        QCOMPARE(editor.path(), QStringLiteral("/somewhere/kept.nol"));
        // Taking is one step: undone, the logo and its name are what they were.
        QCOMPARE(child<QAction>(editor.form, "edit_undo")->text(), QStringLiteral("&Undo Take Rock & Roll #1"));
        child<QAction>(editor.form, "edit_undo")->trigger();
        QCOMPARE(editor.form.logo().count(), 0);
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (kept.nol)"));
        child<QAction>(editor.form, "edit_redo")->trigger();
        QCOMPARE(editor.bits(), catalogue_logo(3).bits());
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (Rock & Roll #1)"));
    }

    void broken_replies_end_in_a_status()
    {
        const std::string hex_a = catalogue_logo(5).hex();
        const struct {
            const char* name;
            StubServer::Script script;
            const char* status;  // ending in "*": the start of the status
            const char* page;    // after FIND
            bool enabled;
            int logos;
            bool held;
        } cases[] = {
            {"empty reply", StubServer::ok(""), "Mosaicon is unable to connect to server.", "Page 0 From 0", false, 0,
             false},
            {"no records", StubServer::ok("3*4*"), "No logo found in selected category.", "Page 0 From 0", false, 0,
             false},
            {"silent server", StubServer::silent(), "Mosaicon is unable to connect to server.", "Page 0 From 0", false,
             0, false},
            // Answers that are no page of logos say so, and show no page.
            {"HTTP error", StubServer::ok("internal error\n", "500 Internal Server Error"),
             "Search failed: internal error", "hidden", false, 0, false},
            {"keyword refused", StubServer::ok("str holds a word shorter than 2 characters\n", "400 Bad Request"),
             "Search failed: Keyword holds a word shorter than 2 characters", "hidden", false, 0, false},
            {"balancer's error page", balancer_error_page(), "Search failed: HTTP status 503", "hidden", false, 0,
             false},
            {"50 MB reply", StubServer::stream(50'000'000), "Search failed: the reply is larger than 1 MiB", "hidden",
             false, 0, false},
            {"page number past 16 bits", StubServer::ok("40000*2*A*" + QByteArray::fromStdString(hex_a) + "*1;"),
             "Search failed: the answer is no page of logos", "hidden", false, 0, false},
            {"count not a number", StubServer::ok("1*1*A*" + QByteArray::fromStdString(hex_a) + "*x;"),
             "Search failed: the answer is no page of logos", "hidden", false, 0, false},
            {"cut off", StubServer::reply("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n1*1*A*00"),
             "Search failed: *", "hidden", false, 0, false},
            // No "*": the figures stay, and the blank records are drawn as blank logos.
            {"garbage", StubServer::ok(QByteArray("\x01\xFF\xFE;\x00;", 6)), "", "Page 9 From 9", true, 2, true},
        };
        for (const auto& c : cases) {
            StubServer stub;
            stub.always(c.script);
            WebEditor editor(stub.base());
            editor.draw(catalogue_logo(9).bits());
            // Page figures from an earlier search, to see what a failure leaves.
            editor.module1.page_no = 9;
            editor.module1.page_count = "9";
            // The silent server is given up after the time limit; shorten it.
            child<Transfer>(editor.form, "Inet1")->set_time_limit(std::chrono::milliseconds(300));
            editor.browse([&](QDialog& w) {
                Browser b{w};
                b.find();
                const QString status(c.status);
                const bool shown = status.endsWith('*') ? b.status().startsWith(status.chopped(1))
                                                           && b.status().size() > status.size()
                                                        : b.status() == status;
                QVERIFY2(shown, qPrintable(QString(c.name) + ": " + b.status()));
                status_shown_whole(w, "Label1", c.name);
                QVERIFY2(b.page() == c.page, qPrintable(QString(c.name) + ": " + b.page()));
                QVERIFY2(b.grid()->isEnabled() == c.enabled, c.name);
                QVERIFY2(b.logos_shown() == c.logos, c.name);
                QVERIFY2(b.paging() == "-/-", c.name);
                QVERIFY2(!QGuiApplication::overrideCursor(), c.name);
            });
            QVERIFY2(editor.module1.results_held == c.held, c.name);
            QVERIFY2(editor.bits() == catalogue_logo(9).bits(), c.name);
        }
    }

    void a_failed_search_forgets_the_page()
    {
        StubServer stub;
        stub.answer([](const QString& target) {
            return target.startsWith("/used.php") ? QByteArray("OK") : catalogue_reply(target, 57);
        });
        WebEditor editor(stub.base());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            b.find();
            click(b.button("next_b"));
            QCOMPARE(b.paging(), QStringLiteral("prev/next"));
            // The balancer has lost its servers.
            stub.then(balancer_error_page());
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), "zebra");
            b.find();
            QCOMPARE(b.status(), QStringLiteral("Search failed: HTTP status 503"));
            QCOMPARE(b.page(), QStringLiteral("hidden"));
            QCOMPARE(child<QLabel>(w, "Label3")->text(), QString());
            QCOMPARE(child<QLabel>(w, "Label5")->text(), QString());
            QCOMPARE(b.paging(), QStringLiteral("-/-"));
            // Nothing of the page before can be seen or taken.
            b.enter(0, 1);
            QCOMPARE(bitmap_of(*b.detail()), logo::Bitmap{});
            b.double_click(0, 1);
            QVERIFY(w.isVisible());
        });
        QCOMPARE(stub.targets().size(), 3);
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
        QVERIFY(!editor.module1.results_held);
        QVERIFY(editor.module1.logo_list.empty());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            QCOMPARE(b.page(), QStringLiteral("hidden"));
            QCOMPARE(b.logos_shown(), 0);
            QCOMPARE(b.paging(), QStringLiteral("-/-"));
        });
    }

    void odd_hex_fields_decode_like_the_model()
    {
        const std::string hex = catalogue_logo(5).hex();
        StubServer stub;
        stub.always(StubServer::ok(QByteArray::fromStdString("1*1*short*8*1;long*" + hex + "FFFF*2;nothex*z" + hex
                                                             + "*3;")));
        WebEditor editor(stub.base());
        editor.browse([&](QDialog& w) {
            Browser b{w};
            b.find();
            logo::Bitmap top_left;
            top_left.set_pixel(0, 0);
            const logo::Bitmap expected[] = {top_left, catalogue_logo(5), logo::Bitmap::from_hex("z" + hex)};
            for (int i = 0; i < 3; ++i) {
                b.enter(0, i);
                QCOMPARE(bitmap_of(*b.detail()), expected[i]);
                QCOMPARE(b.thumbnail(0, i), expected[i]);
            }
        });
    }

    void server_down_holds_nothing()
    {
        WebEditor editor(closed_address());
        editor.module1.results_held = true;  // as if an earlier search had found something
        editor.module1.logo_list.assign(1, {});
        editor.browse([&](QDialog& w) {
            Browser b{w};
            b.find();
            QCOMPARE(b.status(), QStringLiteral("Mosaicon is unable to connect to server."));
            QCOMPARE(b.page(), QStringLiteral("Page 0 From 0"));
            QCOMPARE(b.paging(), QStringLiteral("-/-"));
            QVERIFY(!b.grid()->isEnabled());
        });
        editor.browse([&](QDialog& w) { QCOMPARE(Browser{w}.page(), QStringLiteral("hidden")); });
    }

    void clicks_during_a_wait_do_nothing_and_closing_abandons_it()
    {
        StubServer stub;
        stub.answer([](const QString& target) { return catalogue_reply(target, 57); });
        WebEditor editor(stub.base());
        bool ran = false;
        editor.browse([&](QDialog& w) {
            Browser b{w};
            b.find();
            // While the next page waits, the user searches, pages, takes a logo and then closes the window.
            stub.then([&](QTcpSocket&) {
                QVERIFY(QGuiApplication::overrideCursor());
                b.find();
                click(b.button("next_b"));
                b.double_click(0, 0);
                QCOMPARE(stub.targets().size(), 2);
                click(b.button("cancel_b"));
                ran = true;
            });
            click(b.button("next_b"));
            QVERIFY(!w.isVisible());
            QCOMPARE(b.status(), QStringLiteral("Connecting to the web server, please wait......"));
        });
        QVERIFY(ran);
        QCOMPARE(stub.targets().size(), 2);
        QCOMPARE(editor.caption(), QStringLiteral("Mosaicon v. 1.1 (new_logo)"));
    }

    void quitting_during_a_wait_ends_cleanly()
    {
        StubServer stub;
        WebEditor editor(stub.base());
        stub.then([](QTcpSocket&) { QCoreApplication::quit(); });
        bool returned = false;
        // The program's own event loop runs, as in the editor; the search waits inside it.
        QTimer::singleShot(0, [&] {
            editor.browse([&](QDialog& w) {
                Browser{w}.find();
                QCOMPARE(Browser{w}.status(), QStringLiteral("Connecting to the web server, please wait......"));
            });
            returned = true;
        });
        QCoreApplication::exec();
        QVERIFY(returned);
        QCOMPARE(stub.targets().size(), 1);
    }

    void the_upload_window_opens_with_the_logo()
    {
        StubServer stub;
        WebEditor editor(stub.base());
        editor.draw(catalogue_logo(17).bits());
        editor.upload([&](QDialog& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Upload Logo to Internet"));
            QCOMPARE(bitmap_of(*child<GridControl>(w, "MSFlexGrid1")), catalogue_logo(17));
            QVERIFY(child<QRadioButton>(w, "Option6")->isChecked());
            QCOMPARE(child<QRadioButton>(w, "Option1")->text(), QStringLiteral("Party &&Fun "));
            QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QString());
            QCOMPARE(child<QPlainTextEdit>(w, "Text2")->toPlainText(), QString());
            QVERIFY(child<QWidget>(w, "to_int")->isVisibleTo(&w));
            QCOMPARE(child<QLabel>(w, "Label3")->text(), QString());
            QVERIFY(child<QLabel>(w, "Label3")->font().bold());
        });
    }

    void uploads_succeed_only_on_ok()
    {
        const QString zeros(252, u'0');
        const QByteArray long_reason = QByteArray("a reason of many words ").repeated(6).trimmed();
        logo::Bitmap top_left;
        top_left.set_pixel(0, 0);
        const struct {
            const char* name;
            StubServer::Script answer;
            logo::Bitmap logo;
            QString status;  // %1: the code
            QString data;
        } cases[] = {
            {"accepted, empty logo", StubServer::ok("OK"), {}, "Logo was sent to WEB under code %1", zeros},
            {"accepted, top-left pixel", StubServer::ok("OK"), top_left, "Logo was sent to WEB under code %1",
             "8" + zeros.left(251)},
            {"refused", StubServer::ok("name L000000 is already taken\n", "409 Conflict"), {},
             "Upload refused: name L000000 is already taken", zeros},
            {"refused without a reason", StubServer::ok("", "500 Internal Server Error"), {},
             "Upload refused: HTTP status 500", zeros},
            // Reasons name the fields as the window labels them, and are shown whole.
            {"name too long", StubServer::ok("from is longer than 64 characters\n", "400 Bad Request"), {},
             "Upload refused: Your name is longer than 64 characters", zeros},
            {"keywords refused", StubServer::ok("key holds \"*\" or \";\"\n", "400 Bad Request"), {},
             "Upload refused: Keywords holds \"*\" or \";\"", zeros},
            {"a long reason", StubServer::ok(long_reason + "\n", "400 Bad Request"), {},
             "Upload refused: " + long_reason, zeros},
            {"a balancer's error page", balancer_error_page(), {}, "Upload refused: HTTP status 503", zeros},
            {"answered, but not OK", StubServer::ok("Error"), {}, "Upload refused: Error", zeros},
            {"no answer", StubServer::silent(), {}, "Cannot connect to WEB server", zeros},
            {"closed at once", StubServer::reply(""), {}, "Cannot connect to WEB server", zeros},
        };
        for (const auto& c : cases) {
            StubServer stub;
            stub.always(c.answer);
            WebEditor editor(stub.base());
            child<Transfer>(editor.form, "Inet1")->set_time_limit(std::chrono::milliseconds(300));
            editor.draw(c.logo.bits());
            const bool accepted = QString(c.status).startsWith("Logo was sent");
            editor.upload([&](QDialog& w) {
                click(child<QRadioButton>(w, "Option7"));
                QTest::keyClicks(child<QLineEdit>(w, "Text1"), "Anna & Bob");
                QTest::keyClicks(child<QPlainTextEdit>(w, "Text2"), "sun #1");
                click(child<QWidget>(w, "to_int"));
                const QUrlQuery sent(QUrl(stub.targets().value(0)).query());
                const QString code = sent.queryItemValue("name");
                QVERIFY2(stub.targets().value(0).startsWith("/add.php?cat=Sport&from=Anna%20%26%20Bob&name=L"), c.name);
                QVERIFY2(stub.targets().value(0).endsWith("&key=sun%20%231&data=" + c.data), c.name);
                QVERIFY2(code.size() == 7, c.name);
                QVERIFY2(child<QLabel>(w, "Label3")->text() == QString(c.status).replace("%1", code),
                         qPrintable(QString(c.name) + ": " + child<QLabel>(w, "Label3")->text()));
                status_shown_whole(w, "Label3", c.name);
                QVERIFY2(child<QWidget>(w, "to_int")->isVisibleTo(&w) == !accepted, c.name);
                QVERIFY2(editor.caption() == (accepted ? "Mosaicon v. 1.1 (" + code + ")" : "Mosaicon v. 1.1 (new_logo)"),
                         c.name);
                if (!accepted) {
                    // A further click tries again, under a new code.
                    click(child<QWidget>(w, "to_int"));
                    const QString again = QUrlQuery(QUrl(stub.targets().back()).query()).queryItemValue("name");
                    QVERIFY2(again.size() == 7 && again != code, c.name);
                }
                QVERIFY2(!QGuiApplication::overrideCursor(), c.name);
            });
            QVERIFY2(editor.bits() == c.logo.bits(), c.name);
        }
    }

    void a_second_upload_click_waits_for_the_first()
    {
        StubServer stub;
        WebEditor editor(stub.base());
        editor.upload([&](QDialog& w) {
            stub.then([&](QTcpSocket& s) {
                click(child<QWidget>(w, "to_int"));
                QCOMPARE(stub.targets().size(), 1);
                StubServer::ok("OK")(s);
            });
            click(child<QWidget>(w, "to_int"));
            QVERIFY(child<QLabel>(w, "Label3")->text().startsWith("Logo was sent to WEB under code L"));
        });
        QCOMPARE(stub.targets().size(), 1);
        // Opening the window again offers the upload again, under a new code.
        stub.always(StubServer::ok("OK"));
        editor.upload([&](QDialog& w) {
            QVERIFY(child<QWidget>(w, "to_int")->isVisibleTo(&w));
            click(child<QWidget>(w, "to_int"));
        });
        QCOMPARE(stub.targets().size(), 2);
        QVERIFY(stub.targets()[0] != stub.targets()[1]);
    }

    void with_the_real_logo_server()
    {
        RealLogoServer server;
        QVERIFY(!server.base().isEmpty());
        WebEditor editor(server.base());
        QString taken;
        int count = -1;
        // Search a category, page on, and take a logo.
        editor.browse([&](QDialog& w) {
            Browser b{w};
            click(b.option("Option3"));
            b.find();
            QCOMPARE(b.page().left(11), QStringLiteral("Page 1 From"));
            QCOMPARE(b.logos_shown(), 25);
            click(b.button("next_b"));
            QCOMPARE(b.page().left(11), QStringLiteral("Page 2 From"));
            QVERIFY(b.logos_shown() > 0);
            const QString text = b.grid()->cell_text(0, 1);
            taken = text.left(text.lastIndexOf(" ("));
            count = text.section('(', -1).chopped(1).toInt();
            b.double_click(0, 1);
        });
        QCOMPARE(editor.caption(), "Mosaicon v. 1.1 (" + taken + ")");
        // Publish it changed; the editor takes the code as its name.
        editor.draw(catalogue_logo(40).bits());
        QString code;
        editor.upload([&](QDialog& w) {
            click(child<QRadioButton>(w, "Option2"));
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), "Tester");
            QTest::keyClicks(child<QPlainTextEdit>(w, "Text2"), "zebra crossing & more");
            click(child<QWidget>(w, "to_int"));
            code = child<QLabel>(w, "Label3")->text().section(' ', -1);
        });
        QCOMPARE(editor.caption(), "Mosaicon v. 1.1 (" + code + ")");
        // Found by its keywords; the taken logo's count has risen.
        editor.browse([&](QDialog& w) {
            Browser b{w};
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), "zebra");
            b.find();
            QCOMPARE(b.logos_shown(), 1);
            QCOMPARE(b.grid()->cell_text(0, 0), code + " (0)");
            QCOMPARE(b.thumbnail(0, 0), catalogue_logo(40));
            child<QLineEdit>(w, "Text1")->setText(taken);
            b.find();
            QCOMPARE(b.grid()->cell_text(0, 0), QStringLiteral("%1 (%2)").arg(taken).arg(count + 1));
        });
    }
};

QTEST_MAIN(TestWebWindows)
#include "test_web_windows.moc"
