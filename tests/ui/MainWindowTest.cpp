// The main window after a passing and after a failing engine check: geometry,
// texts, states, hints, the footer link, and the maximised start.
#include "app/Application.h"
#include "ui/RxHints.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextCursor>

#include <cstring>
#include <string>
#include <vector>

using namespace dorvek;

namespace {

// An engine whose session cannot be started.
EngineResult OkInit(std::uint16_t, const void*) { return 0; }
// The failing step of kNoSession: OkInit has returned 0 by then, and this non-zero result is what
// makes the engine check fail. Info reports the same code, so the two must be changed together.
EngineResult NoSession(const char*, SessionHandle*, const char*) { return 0x3E02; }
// Unused1 to Unused4 fill the slots for calls these tests don't depend on. They return 0, the same
// value OkInit gives, so the one failure in the table is that of NoSession.
EngineResult Unused1(SessionHandle) { return 0; }
EngineResult Unused2(ConfigHandle, std::uint32_t, std::uint32_t, const char*, CursorHandle*) { return 0; }
EngineResult Unused3(CursorHandle*) { return 0; }
EngineResult Unused4(const char*) { return 0; }
// Supplies the message the box must show. The context is in single-byte text: E7 and FD are ç and
// ı in code page 1254, and the test expects them decoded to "Oturum açılamadı". A hex escape takes
// in every hex digit that follows it, so a letter from a to f straight after one would change the
// byte.
EngineResult Info(bool, EngineErrorInfo* info) {
    info->Code = 0x3E02;
    std::strcpy(info->Context[0], "Oturum a\xE7\xFDlamad\xFD"); // code page 1254
    return 0;
}
// The comma operator runs the copy first and then makes 0 the result.
EngineResult Text(std::uint16_t, char* buffer) { return std::strcpy(buffer, "unused"), 0; }
// At namespace scope because Exit is a plain function with no fixture to reach. The count outlives
// a test, so a test that reads it must set it to 0 first.
int exits = 0;
EngineResult Exit() { return ++exits, 0; }
// The initialisers are positional: their order must follow the members of TEngineEntryPoints, and
// Unused4 stands in two slots of the same signature. Static lifetime matters too, since Create()
// hands on the address of this table.
const TEngineEntryPoints kNoSession = {OkInit, NoSession, Unused1, Unused2, Unused3, Unused4, Unused4, Info, Text, Exit};

// Replaces the two ways out of the window, the error box and the browser, with recorders. SetUp()
// doesn't create the window: each test calls Create() itself, because the engine table has to be
// chosen before the form exists.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs before any form is created, since a failing engine check already raises its box during
    // Create(). Both seams outlive the fixture, so the old values are kept for TearDown().
    void SetUp() override {
        saved_ = Application()->ErrorBoxSeam;
        Application()->ErrorBoxSeam = [this](const TErrorBoxContent& c) {
            shown.push_back(c);
            // Form_Dorvek may still be null here, as the box can come while the form is being
            // created; that counts as not visible.
            visibleWhenShown = Form_Dorvek && Form_Dorvek->isVisible();
        };
        // OpenUrl is a static member, shared by all tests. The recorder returns openResult, so a
        // test can play a browser that fails to start.
        savedUrl_ = TForm_Dorvek::OpenUrl;
        TForm_Dorvek::OpenUrl = [this](const QUrl& url) {
            opened.push_back(url.toString());
            return openResult;
        };
    }
    // The form goes first, while the seams that point into this fixture are still in place; they
    // must be restored before the fixture dies, because both lambdas capture this. The engine
    // table, hint style and hint window class are shared state that a test may have changed, and
    // the failing check relies on starting from the plain THintWindow.
    void TearDown() override {
        delete Form_Dorvek;
        Form_Dorvek = nullptr;
        Application()->ErrorBoxSeam = saved_;
        TForm_Dorvek::OpenUrl = savedUrl_;
        TForm_Dorvek::EngineEntries = &OurEngine();
        SetHintStyle(hsRectangle, 0, false, taLeftJustify);
        Application()->SetHintWindowClass([] { return std::make_unique<THintWindow>(); });
    }
    // Stores the address of the engine table and then creates the form, in that order, because the
    // check runs during creation. The argument must outlive the form, so pass a table with static
    // lifetime and not a temporary.
    void Create(const TEngineEntryPoints& engine = OurEngine()) {
        TForm_Dorvek::EngineEntries = &engine;
        Application()->CreateForm(Form_Dorvek);
    }

    std::vector<TErrorBoxContent> shown;
    // Starts as true so that a later false proves the error box seam really ran.
    bool visibleWhenShown = true;
    std::vector<QString> opened;
    bool openResult = true;

private:
    std::function<void(const TErrorBoxContent&)> saved_;
    std::function<bool(const QUrl&)> savedUrl_;
};

TEST_F(MainWindowTest, GeometryToThePixelInCreationOrder) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    // Minimum and maximum equal to the size make the window impossible to resize.
    EXPECT_EQ(f.size(), QSize(466, 324));
    EXPECT_EQ(f.minimumSize(), QSize(466, 324));
    EXPECT_EQ(f.maximumSize(), QSize(466, 324));
    EXPECT_EQ(f.windowTitle(), "Dorvek v1.0");
    Qt::WindowFlags flags = f.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    struct Place {
        QWidget* control;
        QWidget* parent;
        QRect rect;
    };
    // Rectangles are relative to the parent in the second column. Bar therefore leaves a one-pixel
    // frame in Panel1 (1 + 455 + 1 = 457 wide, 1 + 19 + 1 = 21 high), and Image1 leaves two pixels
    // in Panel2 (2 + 55 + 2 = 59). Panel3 ends at 304 + 2 = 306, where RxLabel1 starts, and that
    // ends at 306 + 18 = 324, the window's height.
    const std::vector<Place> places = {
        {f.RxLabel1, &f, {0, 306, 466, 18}},  {f.Panel4, &f, {0, 0, 466, 53}},
        {f.b_Start, &f, {5, 6, 455, 40}},     {f.Notlar, &f, {69, 84, 392, 214}},
        {f.Panel1, &f, {5, 58, 457, 21}},     {f.Bar, f.Panel1, {1, 1, 455, 19}},
        {f.Panel2, &f, {5, 84, 59, 214}},     {f.Image1, f.Panel2, {2, 2, 55, 210}},
        {f.Panel3, &f, {0, 304, 466, 2}},
    };
    for (const auto& p : places) {
        EXPECT_EQ(p.control->parentWidget(), p.parent) << p.control->objectName().toStdString();
        EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();
    }
    // Stacking among the window's own children, from the bottom up.
    std::vector<QWidget*> order;
    // Qt keeps child widgets in children() in stacking order, the last on top. The isWindow() test
    // drops the dialogs, which are children but windows of their own; Bar and Image1 are missing
    // because they belong to panels.
    for (QObject* o : f.children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) order.push_back(w);
    EXPECT_EQ(order, (std::vector<QWidget*>{f.RxLabel1, f.Panel4, f.b_Start, f.Notlar, f.Panel1, f.Panel2, f.Panel3}));
}

TEST_F(MainWindowTest, PassingCheckEnablesStartPutsTheCaretFirstAndSetsTheHintStyle) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(f.b_Start->isEnabled());
    QTextCursor caret = f.Notlar->textCursor();
    EXPECT_EQ(caret.position(), 0);
    EXPECT_FALSE(caret.hasSelection());
    // The cast tells the two hint window classes apart: a passing check has put TRxHintWindow in
    // the place of the plain one.
    EXPECT_NE(dynamic_cast<TRxHintWindow*>(Application()->HintWindow()), nullptr);
    EXPECT_EQ(HintStyle().Style, hsEllipse);
    EXPECT_EQ(HintStyle().ShadowSize, 2);
    EXPECT_TRUE(HintStyle().Tail);
    EXPECT_EQ(HintStyle().Alignment, taCenter);
}

TEST_F(MainWindowTest, FailingCheckShowsTheBoxBeforeTheWindowWhichComesUpWithStartDisabled) {
    exits = 0;
    Create(kNoSession);
    // An assertion and not an expectation, since the next lines index shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QString::fromUtf8("BDE kurulumunda sorun var.\n\r  Oturum açılamadı\n\r"));
    EXPECT_EQ(shown[0].Caption, "Dorvek v1.0");
    EXPECT_FALSE(visibleWhenShown);
    // Exit has run exactly once: the engine is shut down although its session never started.
    EXPECT_EQ(exits, 1);
    Form_Dorvek->show();
    EXPECT_FALSE(Form_Dorvek->b_Start->isEnabled());
    // Hints keep the standard window: plain rectangles.
    EXPECT_EQ(dynamic_cast<TRxHintWindow*>(Application()->HintWindow()), nullptr);
}

TEST_F(MainWindowTest, TextsFontsCursorsAndColours) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    EXPECT_EQ(f.b_Start->text(), QString::fromUtf8("Paradox dosyasını Excel (Csv) dosya formatına dorvek..."));
    EXPECT_EQ(f.b_Start->font().family(), "Liberation Sans");
    EXPECT_EQ(f.b_Start->font().pixelSize(), 15);
    EXPECT_TRUE(f.b_Start->font().bold());
    EXPECT_EQ(f.b_Start->iconSize(), QSize(32, 32));
    EXPECT_FALSE(f.b_Start->icon().isNull());
    EXPECT_EQ(f.b_Start->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(f.RxLabel1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(f.Notlar->viewport()->cursor().shape(), Qt::ArrowCursor);

    EXPECT_EQ(f.Panel4->Caption, "Panel4");
    EXPECT_EQ(f.Panel4->Color, cl3DLight());
    EXPECT_EQ(f.Panel1->BevelOuter, bvLowered);
    EXPECT_EQ(f.Panel2->Color, QColor(Qt::black));
    EXPECT_EQ(f.Panel2->BevelOuter, bvLowered);
    EXPECT_EQ(f.Panel2->BevelInner, bvRaised);
    EXPECT_EQ(f.Panel3->BevelOuter, bvLowered);
    // The picture has the very size of its control in the geometry test.
    EXPECT_EQ(f.Image1->Picture().size(), QSize(55, 210));

    EXPECT_EQ(f.Bar->MinValue(), 0);
    EXPECT_EQ(f.Bar->MaxValue(), 100);
    EXPECT_EQ(f.Bar->Progress(), 0);

    EXPECT_EQ(f.RxLabel1->FontColor, QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(f.RxLabel1->Color, cl3DLight());
    EXPECT_EQ(f.RxLabel1->Alignment, taCenter);
    EXPECT_EQ(f.RxLabel1->ShadowPos, spRightBottom);
    EXPECT_EQ(f.RxLabel1->ShadowSize, 1);
    EXPECT_EQ(f.RxLabel1->ShadowColor, clBtnHighlight());
    EXPECT_TRUE(f.RxLabel1->font().underline());

    EXPECT_TRUE(f.Notlar->isReadOnly());
    EXPECT_EQ(f.Notlar->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(f.Notlar->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(f.Notlar->palette().color(QPalette::Base), clInfoBk());
    const QStringList lines = f.Notlar->toPlainText().split('\n');
    // Stops the test here if the count is off, as the indexing below would run past the end of the
    // list.
    ASSERT_EQ(lines.size(), 16);
    const char* const fixed[10] = {
        "KULLANIM ŞEKLİ:",
        "1. Önce dorvekılacak paradox dosyasının yedeğini alın,",
        "2. Üstteki dorvek buttonunu tıklayın,",
        "3. Paradox dosyasını seçin (*.DB),",
        "4. Yeni dosya ismini girin (Ör:Deneme.csv) Dikkat!: Var olan dosya silinir!",
        "5. ÖNEMLİ: Yeni oluşan Excel .Csv dosyasını ilk olarak, iconunu tıklayarak açın.",
        "    Excel den File\\Open kullanmayın. Daha sonra istediğiniz formatta kaydedin.",
        "6. Sadece alfasayısal, sayısal, tarih ve saat tipindeki bilgiler dorvekılacaktır.",
        "",
        "NOT:",
    };
    // Compares the fixed lines, counted from 1 in the message. The lines that name the maker and
    // the page are checked in TheFooterTheNotesAndTheLinkNameOneMakerAndOnePage.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[i], QString::fromUtf8(fixed[i])) << "line " << i + 1;
    EXPECT_TRUE(lines[12].isEmpty());

    // At the pixel sizes of the layout every note line fits on one line of the
    // memo, all sixteen fit its height, and the button's caption fits beside its picture.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The document keeps its margin on both sides of the text, so it comes off twice.
    const int viewportWidth = f.Notlar->viewport()->width() - 2 * int(f.Notlar->document()->documentMargin());
    const QFontMetrics notes(f.Notlar->font());
    for (const QString& line : lines) EXPECT_LE(notes.horizontalAdvance(line), viewportWidth) << line.toStdString();
    EXPECT_LE(16 * notes.lineSpacing(), f.Notlar->viewport()->height());
    // With the button 455 pixels wide, the caption may take 455 - 8 - 32 - 4 = 411 pixels; the 32
    // is the icon's width.
    EXPECT_LE(QFontMetrics(f.b_Start->font()).horizontalAdvance(f.b_Start->text()) + 32 + 4, f.b_Start->width() - 8);
}

// The footer, the notes, the logo's hint and the link speak of one maker and
// one page: the page the link opens, a web address without a path.
TEST_F(MainWindowTest, TheFooterTheNotesAndTheLinkNameOneMakerAndOnePage) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    // Calls the handler directly, so the window need not be shown. The point (1, 1) lies inside
    // the label, which is needed for the page to open.
    f.RxLabel1MouseUp(f.RxLabel1, mbLeft, 0, 1, 1);
    ASSERT_EQ(opened.size(), 1u);
    const QString address = opened[0];
    const QUrl page(address);
    EXPECT_TRUE(page.isValid()) << address.toStdString();
    EXPECT_TRUE(page.scheme() == "http" || page.scheme() == "https") << address.toStdString();
    EXPECT_FALSE(page.host().isEmpty()) << address.toStdString();
    EXPECT_TRUE(page.path().isEmpty()) << address.toStdString();

    // The footer: the maker's copyright notice, then the address.
    const QString caption = f.RxLabel1->Caption;
    ASSERT_TRUE(caption.endsWith(address)) << caption.toStdString();
    QString notice = caption.left(caption.size() - address.size());
    while (notice.endsWith(' ') || notice.endsWith('-')) notice.chop(1);
    const QString maker = HintOf(f.Image1).split('\n').value(0); // the logo's hint begins with the maker's name
    // Every string contains the empty string, so without this check the comparisons with maker
    // would pass on an empty hint.
    EXPECT_FALSE(maker.isEmpty());
    EXPECT_TRUE(notice.contains(maker)) << notice.toStdString();

    const QStringList lines = f.Notlar->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines[11].contains(maker)) << lines[11].toStdString(); // the disclaimer in the maker's name
    EXPECT_TRUE(lines[13].startsWith(f.windowTitle())) << lines[13].toStdString();
    EXPECT_TRUE(lines[13].endsWith(notice)) << lines[13].toStdString();
    // The pattern is anchored at the end alone: text may stand before the mail address but not
    // after it, and its domain needs at least one dot.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Za-z0-9._-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"))
                    .match(lines[14])
                    .hasMatch())
        << lines[14].toStdString();
    EXPECT_TRUE(lines[15].endsWith(address)) << lines[15].toStdString();
}

TEST_F(MainWindowTest, OnlyTheButtonTheLogoAndTheLinkCarryHints) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    std::vector<QWidget*> withHint;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        // findChildren() searches the whole tree and so reaches the widgets inside the dialogs
        // too.
        if (w->window() != &f) continue; // the file dialogs are windows of their own
        // Hints are kept apart from Qt's own tooltips; a tooltip set as well would bring up a
        // second box.
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        if (ShowsHint(w) && !HintOf(w).isEmpty()) withHint.push_back(w);
    }
    // Both lists are sorted by address, so that they compare as sets, whatever order
    // findChildren() returns.
    std::sort(withHint.begin(), withHint.end());
    std::vector<QWidget*> expected = {f.b_Start, f.Image1, f.RxLabel1};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(withHint, expected);
    EXPECT_EQ(HintOf(f.b_Start), QString::fromUtf8("Paradox\nVeri Dosyasını\nDorvekmak İçin\nTıklayın..."));
    EXPECT_EQ(HintOf(f.RxLabel1), QString::fromUtf8("Internet\nSayfamızı Ziyaret\nEttiniz mi?"));
    EXPECT_EQ(HintOf(f.Image1).split('\n').size(), 2);
}

TEST_F(MainWindowTest, EllipticHintAroundTheTextAboveRightOfThePointer) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    f.show();
    QPoint pointer = f.b_Start->mapToGlobal(QPoint(40, 20));
    // Shows the hint at once, without the pauses that a resting pointer has to wait out.
    Application()->ActivateHintFor(f.b_Start, pointer);
    auto* hint = dynamic_cast<TRxHintWindow*>(Application()->HintWindow());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // The window's lowest left pixel is one to the right of the pointer and one above it, so the
    // hint never covers the pointer. TailTip() is in the hint's own coordinates and names that
    // same pixel.
    EXPECT_EQ(hint->geometry().bottomLeft(), pointer + QPoint(1, -1));
    EXPECT_EQ(hint->TailTip(), QPoint(0, hint->height() - 1));
    // The text rectangle's corners lie on the ellipse (within a pixel's rounding).
    QRectF b = hint->BubbleRect();
    QRectF t = hint->TextRect();
    for (QPointF corner : {t.topLeft(), t.topRight(), t.bottomLeft(), t.bottomRight()}) {
        // Scales the corner by the half axes, so that a point on the ellipse gives x² + y² = 1. A
        // text rectangle 1/√2 as wide and as high as the bubble, for example, gives 0.5 + 0.5.
        double x = (corner.x() - b.center().x()) / (b.width() / 2);
        double y = (corner.y() - b.center().y()) / (b.height() / 2);
        EXPECT_NEAR(x * x + y * y, 1.0, 0.08);
    }
    // The shadow's room: two pixels beyond the bubble to the right and below.
    EXPECT_GE(hint->width(), hint->BubbleRect().right() + 1 + 2);
    Application()->CancelHint();
    EXPECT_FALSE(hint->isVisible());
}

// The pointer comes to rest on a control as the window system reports it.
void PointerEnters(QWidget* control) {
    const QPoint local = control->rect().center();
    // The cursor moves before the event is sent, so that code asking for the cursor position gets
    // the same place as the event carries.
    QCursor::setPos(control->mapToGlobal(local));
    QEnterEvent enter(local, local, control->mapToGlobal(local));
    QApplication::sendEvent(control, &enter);
}

TEST_F(MainWindowTest, HintsComeAfterThePauseSoonerOnTheNextControlAndGoAfterTheHidePause) {
    Create();
    TForm_Dorvek& f = *Form_Dorvek;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    TApplication& app = *Application();
    // The pauses are set here so that the limits checked below don't hang on the defaults.
    app.SetHintPause(500);
    app.SetHintHidePause(3000);
    app.SetHintShortPause(50);
    // Fetched after Create(), because a passing check changes the hint window class.
    THintWindow* hint = app.HintWindow();

    QElapsedTimer clock;
    clock.start();
    PointerEnters(f.b_Start);
    // Polls while the event loop runs, which lets the hint timers fire. The 5000 is just a cap for
    // a hint that never comes; the pause itself is checked as a lower bound on the next line.
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), 5000);
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_EQ(hint->Hint(), HintOf(f.b_Start));

    // Straight on to the link while the hint shows: the short pause.
    clock.restart();
    // The cursor is already over the link when the button gets its Leave event, as it is when a
    // real pointer crosses over.
    QCursor::setPos(f.RxLabel1->mapToGlobal(f.RxLabel1->rect().center()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.b_Start, &leave);
    PointerEnters(f.RxLabel1);
    // Visibility alone would not do: the button's hint may still be up, so the text must have
    // changed as well.
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible() && hint->Hint() == HintOf(f.RxLabel1), 5000);
    EXPECT_GE(clock.elapsed(), 50);

    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!hint->isVisible(), 10000);
    EXPECT_GE(clock.elapsed(), 3000 - 100); // the clock started when the poll saw the hint
}

TEST_F(MainWindowTest, HintMovesToWhereItFitsWithItsTailStillAtThePointer) {
    // No form is created in this test, so the style that a passing check would set is set by hand.
    SetHintStyle(hsEllipse, 2, true, taCenter);
    TRxHintWindow hint;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        QPoint pointer;
        bool left, below;
    };
    // The usual place is above and to the right of the pointer. Near the right edge the hint turns
    // left, near the top it turns below, and in the corner it does both.
    const Case cases[] = {
        {screen.center(), false, false},
        {QPoint(screen.right() - 2, screen.center().y()), true, false},
        {QPoint(screen.center().x(), screen.top() + 2), false, true},
        {QPoint(screen.right() - 2, screen.top() + 2), true, true},
    };
    for (const Case& c : cases) {
        hint.ActivateHint(c.pointer, "Internet\nSayfam\xC4\xB1z\xC4\xB1 Ziyaret");
        const QRect r = hint.geometry();
        EXPECT_TRUE(screen.contains(r)) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_FALSE(r.contains(c.pointer)); // never under the pointer
        const QPoint tip = r.topLeft() + hint.TailTip();
        // In the usual place the tip is at the pointer plus (1, -1), a distance of 1 + 1 = 2; the
        // other three places may be no further off.
        EXPECT_LE((tip - c.pointer).manhattanLength(), 2);
        EXPECT_EQ(r.center().x() < c.pointer.x(), c.left);
        EXPECT_EQ(r.center().y() > c.pointer.y(), c.below);
    }
    hint.hide();
}

TEST_F(MainWindowTest, ShownMaximisedItKeepsItsDesignedSize) {
    Create();
    // Shows the application's main form, which need not be this test's window; the branch below
    // then asks this window itself for the maximised state.
    Application()->ShowMainForm(swShowMaximized);
    if (Application()->MainForm() != Form_Dorvek) { // an earlier test's window was first
        Form_Dorvek->setWindowState(Qt::WindowMaximized);
        Form_Dorvek->show();
    }
    // Lets pending events run first, so that the checks see the state the window settles in.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form_Dorvek->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form_Dorvek->size(), QSize(466, 324));
    EXPECT_TRUE(Form_Dorvek->isVisible());
}

// Releases at the label's edges: both ends count, one pixel beyond does not.
TEST_F(MainWindowTest, LinkOpensThePageForReleasesWithinTheInclusiveBounds) {
    Create();
    TRxLabel* label = Form_Dorvek->RxLabel1;
    // The label's own pixels end at w - 1 and h - 1, so (w, h) is already one past them and still
    // counts. At 466 by 18, a release at (466, 18) opens the page and one at (467, 0) does not.
    const int w = label->width(), h = label->height();
    struct Case {
        int x, y;
        bool opens;
    };
    const Case cases[] = {
        {0, 0, true},  {w, h, true},      {w, 0, true},  {0, h, true},      {w / 2, h / 2, true},
        {-1, 0, false}, {w + 1, 0, false}, {0, -1, false}, {0, h + 1, false},
    };
    for (const Case& c : cases) {
        opened.clear();
        Form_Dorvek->RxLabel1MouseUp(label, mbLeft, 0, c.x, c.y);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.x << "," << c.y;
        // The second condition protects opened[0] when the expectation above has failed, since
        // EXPECT_EQ lets the test go on.
        if (c.opens && !opened.empty()) {
            EXPECT_TRUE(label->Caption.endsWith(opened[0])) << opened[0].toStdString(); // the page it shows
        }
    }
}

TEST_F(MainWindowTest, LinkTurnsBlueWhilePressedAndAnyButtonOpensThePage) {
    Create();
    Form_Dorvek->show();
    TRxLabel* label = Form_Dorvek->RxLabel1;
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(label->FontColor, QColor(0, 0, 0xFF));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(label->FontColor, QColor(0, 0, 0x80));
    EXPECT_EQ(opened.size(), 1u);

    // Dragged off and released outside: blue and back, nothing opened.
    opened.clear();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(10, 5));
    // The release still goes to the label, as it does for a user, because the widget that was
    // pressed keeps the mouse until the button is let go. The label must therefore judge the
    // position itself.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(10, -30));
    EXPECT_EQ(label->FontColor, QColor(0, 0, 0x80));
    EXPECT_TRUE(opened.empty());

    // One page for each of the two buttons, counted from the list emptied above.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) QTest::mouseClick(label, b, {}, QPoint(3, 3));
    EXPECT_EQ(opened.size(), 2u);

    // A failure to open the page stays silent.
    openResult = false;
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    // The recorder has returned false by now, and no error box may follow from that.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(label->FontColor, QColor(0, 0, 0x80));
}

TEST_F(MainWindowTest, DoubleClickOnTheLinkOpensThePageTwice) {
    Create();
    Form_Dorvek->show();
    // As a double click arrives: press, release, double-click press, release.
    TRxLabel* label = Form_Dorvek->RxLabel1;
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    // Blue again: the second press arrives as a double-click event and must be treated like an
    // ordinary press. Its release then opens the page a second time.
    EXPECT_EQ(label->FontColor, QColor(0, 0, 0xFF));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(opened.size(), 2u);
}

} // namespace
