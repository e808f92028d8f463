// TMainForm: making the window and its controls.

#include "main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "file_dialogs.h"
#include "log_tcp_form.h"
#include "qt_messages.h"
#include "qt_pacer.h"
#include "qt_text.h"
#include "question_list_view.h"
#include "random_source.h"
#include "server_art.h"
#include "server_dialogs.h"

namespace quizora::srv {

namespace {

// The light blue behind a lit row of TestsCB. The delegate below paints it in a band inset two
// pixels from the left and right edges, over the white row.
const QColor kHighlight(212, 234, 255);
// Pixel size of the bold Arial that both TestsCB and its delegate use. It also sets the row
// height: 16 + 6 = 22 before dpiScaled.
constexpr int kTestsFontPx = 16;
// Spacing between the blocks of the body layout; the constructor passes it through dpiScaled.
constexpr int kGap = 6;
// Side of every tool button, which is a fixed square. Their icons are 22, so before scaling 30 −
// 22 leaves four units on each side.
constexpr int kToolSize = 30;

// TestsCB's rows: bold 16-pixel Arial, black on white; the highlighted row
// navy on light blue in a rectangle two pixels in from both edges.
class TestsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws each row itself rather than through the style. It fills the whole row white first, so
    // a row that stops being lit loses its old fill. Then it paints the light blue band if the row
    // is lit, then the text.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // save() and restore() keep this row's pen and font changes from carrying over to the
        // other rows, which are drawn with the same painter.
        p->save();
        p->fillRect(option.rect, Qt::white);
        // Hovering counts as lit, like selection. buildTop turns on mouse tracking for the popup
        // view so that the row under the mouse is known as the mouse simply moves.
        const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        // Only this band is inset: two pixels in at left and right, full height. The white fill
        // above still covers the whole row.
        if (lit) p->fillRect(option.rect.adjusted(2, 0, -2, 0), kHighlight);
        p->setPen(lit ? QColor(Qt::darkBlue) : QColor(Qt::black));
        p->setFont(pixelFont(QStringLiteral("Arial"), kTestsFontPx, true));
        // The text starts dpiScaled(5) from the left edge and is centred vertically. Only the
        // DisplayRole text is drawn, so no icon or decoration of the item appears.
        p->drawText(option.rect.adjusted(dpiScaled(5), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }

    // Keeps the style's width but fixes the height. With kTestsFontPx at 16, every row is
    // dpiScaled(22) tall, whatever its text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(dpiScaled(kTestsFontPx + 6));
        return s;
    }
};

// Makes a QLabel owned by the given parent. The optional name becomes its objectName; without a
// name the label has none.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Makes a QSpinBox owned by the parent and named with the given objectName, at least dpiScaled(64)
// wide. With bold set, only the weight of its current font changes; the rest of the font stays.
QSpinBox* spin(const char* name, QWidget* parent, bool bold = false) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The fields react to their arrows, Enter and being left, not to typing.
    s->setKeyboardTracking(false);
    s->setMinimumWidth(dpiScaled(64));
    if (bold) {
        QFont f = s->font();
        f.setBold(true);
        s->setFont(f);
    }
    return s;
}

}  // namespace

// Works in a fixed order: it fills each missing service, builds the dialogs, log window and
// controller on them, builds the controls (buildMiddle reads the controller), then sets up the
// timers and the application-wide event filter. Nothing is loaded here; start() does the start-up.
TMainForm::TMainForm(MainFormOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_options(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(serverIcon());
    // main keeps the window on the stack. Deleting it on close would destroy an object main still
    // owns, and would also lose ended() after closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(dpiScaled(kMinWidth), dpiScaled(kMinHeight));

    // The same pattern holds for all four services: use the one from the options if given,
    // otherwise make one here and keep it in an m_own pointer so it lives as long as the window.
    // Pointers from the options are not owned and must outlive the window.
    Messages* messages = m_options.messages;
    if (!messages) {
        m_ownMessages = std::make_unique<QtMessages>();
        messages = m_ownMessages.get();
    }
    FileDialogs* files = m_options.files;
    if (!files) {
        m_ownFiles = std::make_unique<QtFileDialogs>();
        files = m_ownFiles.get();
    }
    RandomSource* random = m_options.random;
    if (!random) {
        m_ownRandom = std::make_unique<StdRandom>();
        random = m_ownRandom.get();
    }
    Pacer* pacer = m_options.pacer;
    if (!pacer) {
        m_ownPacer = std::make_unique<QtPacer>();
        pacer = m_ownPacer.get();
    }

    // ServerDialogs is built on the chosen message and file services. It goes into the environment
    // below three times, so it must exist before ConsoleEnvironment is built.
    m_dialogs = std::make_unique<ServerDialogs>(*messages, *files);
    m_dialogs->setOwner(this);
    m_dialogs->setVersion(m_options.version);
    // The log window is made before the controller because the environment keeps a pointer to it
    // (env.tcpLog).
    m_log = std::make_unique<TLogTCPForm>(false);
    ConsoleEnvironment env(m_options.folders, m_options.runtimeDir, *messages, *m_dialogs,
                           *m_dialogs, *m_dialogs, *pacer, *random);
    env.tcpLog = m_log.get();
    env.listenerOptions = m_options.listener;
    env.startClock = m_options.startClock;
    // The environment is moved into the controller. From here on m_console exists, which
    // buildMiddle relies on for the catalog.
    m_console = std::make_unique<Console>(std::move(env));

    // The outer layout has no margins or spacing, so the banner touches the window edges. The
    // controls sit in the body layout with its own margins. Body gets stretch 1, so extra height
    // goes to the controls and not the banner.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_banner = bannerPicture();
    m_bannerImage = new QLabel(this);
    m_bannerImage->setObjectName(QStringLiteral("BannerImage"));
    // The banner's height is fixed to the picture's height. A minimum width of 1 keeps the
    // picture's width from setting the window's smallest width.
    m_bannerImage->setFixedHeight(m_banner.height());
    m_bannerImage->setMinimumWidth(1);
    m_bannerImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(m_bannerImage);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(dpiScaled(8), dpiScaled(6), dpiScaled(8), dpiScaled(8));
    body->setSpacing(dpiScaled(kGap));
    outer->addLayout(body, 1);

    // The build calls follow the rows from top to bottom, and that order is the layout order.
    // buildMiddle needs m_console, which is made above.
    buildTop(body);
    buildMiddle(body);
    buildExchange(body);
    buildRun(body);
    buildSessionPanel(body);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // The status line is fixed at one text line plus four units, so a note appearing or being
    // cleared does not shift the rows above it.
    m_statusLabel->setFixedHeight(m_statusLabel->fontMetrics().height() + dpiScaled(4));
    body->addWidget(m_statusLabel);
    // A single-shot timer that showNote restarts. A note therefore stays kNoteMs (8000 ms) after
    // the latest one; then the label is cleared.
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setInterval(kNoteMs);
    connect(&m_noteTimer, &QTimer::timeout, m_statusLabel, &QLabel::clear);
    // Runs after every build step, because it connects to the members those steps create.
    connectControls();

    // The closing tick. Each timeout asks the controller to advance its closing, and when
    // closeTick returns true the window finishes closing. The timer is only set up here, not
    // started.
    m_closeTimer.setInterval(static_cast<int>(platform::kCloseTick.count()));
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (m_console->closeTick()) finishClosing();
    });
    // The window sees every key first (and the focus of its number fields).
    qApp->installEventFilter(this);
    // The starting size is the designed minimum plus 85 by 40, both scaled.
    resize(dpiScaled(kMinWidth + 85), dpiScaled(kMinHeight + 40));
}

// An empty note returns before touching the label or the timer, so the current note keeps the time
// it has left.
void TMainForm::showNote(const QString& note) {
    if (note.isEmpty()) return;
    m_statusLabel->setText(note);
    m_noteTimer.start();
}

// First it removes the filter and stops the close timer, so no event or tick reaches a window
// being torn down. Then it shuts down and drops the controller.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    m_closeTimer.stop();
    // The controller goes first: its listener's threads log into the log
    // window, and its windows are the dialogs'.
    if (m_console) m_console->shutdown();
    m_console.reset();
    // The dialogs go after the controller, which was built with references to them through its
    // environment.
    m_dialogs.reset();
}

// Makes a flat, auto-raised square button showing a serverGlyph icon. glyph is an int cast back to
// ServerGlyph, so callers pass int(ServerGlyph::...).
QToolButton* TMainForm::toolButton(const char* name, int glyph, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(serverGlyph(static_cast<ServerGlyph>(glyph)));
    b->setIconSize(QSize(dpiScaled(22), dpiScaled(22)));
    b->setFixedSize(dpiScaled(kToolSize), dpiScaled(kToolSize));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// Builds two rows. The first holds the tests-root box, its folder button and three window buttons;
// the second holds the test box and the New test button. Both captions share a minimum width of
// 118, so the two combo boxes start at the same x.
void TMainForm::buildTop(QVBoxLayout* body) {
    auto* roots = new QHBoxLayout;
    auto* rootsLabel = label(QStringLiteral("Каталог с тестами"), this, "TestDirLabel");
    m_testDirCB = new QComboBox(this);
    m_testDirCB->setObjectName(QStringLiteral("TestDirCB"));
    // AdjustToMinimumContentsLengthWithIcon with 20 characters keeps a long folder name from
    // widening the window. Stretch 1 in the row gives this box the free width.
    m_testDirCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_testDirCB->setMinimumContentsLength(20);
    rootsLabel->setBuddy(m_testDirCB);
    m_dirBtn =
        toolButton("DirBtn", int(ServerGlyph::Folder), QStringLiteral("Выбор каталога с тестами "));
    m_stayOnTopBtn =
        toolButton("StayOnTopBtn", int(ServerGlyph::StayOnTop), QStringLiteral("Поверх всех окон"));
    // Checkable. connectControls binds toggled, so setting the check from code also calls
    // setStayOnTop.
    m_stayOnTopBtn->setCheckable(true);
    m_helpBtn = toolButton("HelpBtn", int(ServerGlyph::Help), QStringLiteral("Справочная система"));
    m_aboutBtn = toolButton("AboutBtn", int(ServerGlyph::About), QStringLiteral("О программе"));
    rootsLabel->setMinimumWidth(dpiScaled(118));
    roots->addWidget(rootsLabel);
    roots->addWidget(m_testDirCB, 1);
    roots->addWidget(m_dirBtn);
    roots->addSpacing(dpiScaled(16));
    roots->addWidget(m_stayOnTopBtn);
    roots->addWidget(m_helpBtn);
    roots->addWidget(m_aboutBtn);
    body->addLayout(roots);

    auto* tests = new QHBoxLayout;
    auto* testsLabel = label(QStringLiteral("Тест"), this, "TestLabel");
    testsLabel->setMinimumWidth(dpiScaled(118));
    m_testsCB = new QComboBox(this);
    m_testsCB->setObjectName(QStringLiteral("TestsCB"));
    // The delegate is parented to the combo box, which deletes it. The box's own font is set to
    // the same bold face, so the closed box matches its list.
    m_testsCB->setItemDelegate(new TestsDelegate(m_testsCB));
    // Up to kTestRows (18) rows show before the list scrolls.
    m_testsCB->setMaxVisibleItems(kTestRows);
    m_testsCB->setFont(pixelFont(QStringLiteral("Arial"), kTestsFontPx, true));
    m_testsCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_testsCB->setMinimumContentsLength(20);
    // Mouse tracking lets TestsDelegate light the row under a moving mouse while no button is
    // held.
    m_testsCB->view()->setMouseTracking(true);
    testsLabel->setBuddy(m_testsCB);
    m_newTestBtn = new QPushButton(QStringLiteral(" Новый тест   "), this);
    m_newTestBtn->setObjectName(QStringLiteral("NewTestBtn"));
    m_newTestBtn->setIcon(serverGlyph(ServerGlyph::NewTest));
    m_newTestBtn->setToolTip(QStringLiteral("Создать новый тест"));
    m_newTestBtn->setAutoDefault(false);
    tests->addWidget(testsLabel);
    tests->addWidget(m_testsCB, 1);
    tests->addWidget(m_newTestBtn);
    body->addLayout(tests);
}

// Builds a column of tool buttons: the five editing ones, a 14-unit gap, the four listing, export
// and import ones, then a stretch that keeps them at the top. The question list beside them takes
// the extra width, and with stretch 1 in body, the extra height too.
void TMainForm::buildMiddle(QVBoxLayout* body) {
    auto* middle = new QHBoxLayout;
    auto* tools = new QVBoxLayout;
    tools->setSpacing(dpiScaled(2));
    m_addBtn = toolButton("AddBtn", int(ServerGlyph::Add), QStringLiteral("Добавить вопрос"));
    m_editBtn =
        toolButton("EditBtn", int(ServerGlyph::Edit), QStringLiteral("Редактировать вопрос"));
    m_delBtn = toolButton("DelBtn", int(ServerGlyph::Delete), QStringLiteral("Удалить вопрос"));
    m_upBtn = toolButton("UpBtn", int(ServerGlyph::Up), QStringLiteral("Переместить вопрос выше"));
    m_downBtn =
        toolButton("DownBtn", int(ServerGlyph::Down), QStringLiteral("Переместить вопрос ниже"));
    m_listBtn = toolButton("ListBtn", int(ServerGlyph::ListText),
                           QStringLiteral("Просмотр списка вопросов в текстовом виде"));
    m_webExportBtn = toolButton("WebExportBtn", int(ServerGlyph::WebExport),
                                QStringLiteral("Экспорт теста в виде веб-страницы"));
    m_exportBtn = toolButton("ExportBtn", int(ServerGlyph::Export),
                             QStringLiteral("Экспорт теста в виде текстового файла или XML"));
    m_importBtn = toolButton("ImportBtn", int(ServerGlyph::Import),
                             QStringLiteral("Импорт вопросов из текстового файла"));
    for (QToolButton* b : {m_addBtn, m_editBtn, m_delBtn, m_upBtn, m_downBtn}) tools->addWidget(b);
    tools->addSpacing(dpiScaled(14));
    for (QToolButton* b : {m_listBtn, m_webExportBtn, m_exportBtn, m_importBtn})
        tools->addWidget(b);
    tools->addStretch();

    // The view is built on the controller's catalog, so m_console must already exist.
    m_questLB = new QuestionListView(m_console->catalog(), this);
    m_questLB->setObjectName(QStringLiteral("QuestLB"));
    middle->addLayout(tools);
    middle->addWidget(m_questLB, 1);
    body->addLayout(middle, 1);
}

void TMainForm::buildExchange(QVBoxLayout* body) {
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("ExchangePanel"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(dpiScaled(6), dpiScaled(4), dpiScaled(6), dpiScaled(4));
    auto* dirLabel = label(QStringLiteral("Каталог для обмена данными"), box, "NetDirLabel");
    m_netDirEdit = new QLineEdit(box);
    m_netDirEdit->setObjectName(QStringLiteral("NetDirEdit"));
    // The folder is chosen with the button only.
    m_netDirEdit->setReadOnly(true);
    dirLabel->setBuddy(m_netDirEdit);
    m_netDirBtn = toolButton("NetDirBtn", int(ServerGlyph::Folder),
                             QStringLiteral("Выбор каталога для обмена данными"));
    m_directNetCB = new QCheckBox(QStringLiteral("Обмен по протоколам TCP/IP"), box);
    m_directNetCB->setObjectName(QStringLiteral("DirectNetCB"));
    auto* portLabel = label(QStringLiteral("Порт"), box, "PortLabel");
    m_portEdit = new QLineEdit(box);
    m_portEdit->setObjectName(QStringLiteral("PortEdit"));
    // Accepts from zero to nine digits and nothing else. No range check happens here; portEntered
    // takes the value on Enter.
    m_portEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_portEdit));
    m_portEdit->setFixedWidth(dpiScaled(64));
    portLabel->setBuddy(m_portEdit);
    row->addWidget(dirLabel);
    row->addWidget(m_netDirEdit, 1);
    row->addWidget(m_netDirBtn);
    row->addSpacing(dpiScaled(10));
    row->addWidget(m_directNetCB);
    row->addWidget(portLabel);
    row->addWidget(m_portEdit);
    body->addWidget(box);
}

void TMainForm::buildRun(QVBoxLayout* body) {
    // Three rows, so that the narrowest window still shows every control:
    // multi-test and archive; count and the choice of questions; time,
    // marks and the start button.
    auto* first = new QHBoxLayout;
    m_multiTestCB = new QCheckBox(QStringLiteral("Мультитест"), this);
    m_multiTestCB->setObjectName(QStringLiteral("MultiTestCB"));
    m_multiSetBtn = new QPushButton(QStringLiteral("Настроить выбор вопросов"), this);
    m_multiSetBtn->setObjectName(QStringLiteral("MultiSetBtn"));
    m_multiSetBtn->setAutoDefault(false);
    m_variantsBtn = new QPushButton(QStringLiteral("Генератор вариантов (HTML)"), this);
    m_variantsBtn->setObjectName(QStringLiteral("VariantsBtn"));
    m_variantsBtn->setAutoDefault(false);
    m_arcBtn = toolButton("ArcBtn", int(ServerGlyph::Archive),
                          QStringLiteral("Результаты прошлых тестов"));
    first->addWidget(m_multiTestCB);
    first->addWidget(m_multiSetBtn);
    first->addWidget(m_variantsBtn);
    first->addStretch();
    first->addWidget(m_arcBtn);
    body->addLayout(first);

    auto* second = new QHBoxLayout;
    m_qActualSE = spin("QActualSE", this, true);
    m_qTotalLabel = label(QString(), this, "QTotalLabel");
    // The total is bold dark green. The palette change applies to this label only.
    QPalette green = m_qTotalLabel->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    m_qTotalLabel->setPalette(green);
    QFont bold = m_qTotalLabel->font();
    bold.setBold(true);
    m_qTotalLabel->setFont(bold);
    m_qTotalLabel->setMinimumWidth(dpiScaled(36));
    m_qTotalLabel->setToolTip(QStringLiteral("Двойной щелчок - выбрать все вопросы"));
    // The count and time captions share a minimum width of 64, so their spin boxes line up across
    // the two rows.
    auto* countLabel = label(QStringLiteral("Вопросы:"), this, "QActualLabel");
    countLabel->setBuddy(m_qActualSE);
    countLabel->setMinimumWidth(dpiScaled(64));
    second->addWidget(countLabel);
    second->addWidget(m_qActualSE);
    second->addWidget(label(QStringLiteral("из"), this, "OfLabel"));
    second->addWidget(m_qTotalLabel);

    // A 2×2 grid. The radio buttons sit in column 0, at least 100 wide. The from–to range sits
    // beside "random", and the different-variants box beside "consecutive".
    m_selectGB = new QGroupBox(QStringLiteral(" Выбор вопросов "), this);
    m_selectGB->setObjectName(QStringLiteral("SelectGB"));
    auto* select = new QGridLayout(m_selectGB);
    select->setContentsMargins(dpiScaled(6), dpiScaled(2), dpiScaled(6), dpiScaled(4));
    select->setVerticalSpacing(dpiScaled(2));
    // Both radio buttons have the group box as parent, so Qt's auto-exclusivity makes them one
    // exclusive pair.
    m_randomRB = new QRadioButton(QStringLiteral("случайный"), m_selectGB);
    m_randomRB->setObjectName(QStringLiteral("RandomRB"));
    m_succRB = new QRadioButton(QStringLiteral("подряд"), m_selectGB);
    m_succRB->setObjectName(QStringLiteral("SuccRB"));
    m_fromSE = spin("FromSE", m_selectGB);
    m_toSE = spin("ToSE", m_selectGB);
    m_diffVarCB = new QCheckBox(QStringLiteral("разные варианты"), m_selectGB);
    m_diffVarCB->setObjectName(QStringLiteral("DiffVarCB"));
    select->addWidget(m_randomRB, 0, 0);
    select->addWidget(m_succRB, 1, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(label(QStringLiteral("от"), m_selectGB, "FromLabel"));
    range->addWidget(m_fromSE);
    range->addWidget(label(QStringLiteral("до"), m_selectGB, "ToLabel"));
    range->addWidget(m_toSE);
    select->addLayout(range, 0, 1);
    select->addWidget(m_diffVarCB, 1, 1);
    select->setColumnMinimumWidth(0, dpiScaled(100));
    second->addSpacing(dpiScaled(16));
    second->addWidget(m_selectGB);
    second->addStretch();
    body->addLayout(second);

    auto* third = new QHBoxLayout;
    m_timeSE = spin("TimeSE", this, true);
    auto* timeLabel = label(QStringLiteral("Время:"), this, "TimeLabel");
    timeLabel->setBuddy(m_timeSE);
    timeLabel->setMinimumWidth(dpiScaled(64));
    m_saveTimeBtn =
        toolButton("SaveTimeBtn", int(ServerGlyph::Save), QStringLiteral("Сохранить новое время"));
    m_marksLabel = label(QString(), this, "MarksLabel");
    // Reuses the bold font copied from the total label.
    m_marksLabel->setFont(bold);
    m_scaleBtn =
        toolButton("ScaleBtn", int(ServerGlyph::Scale), QStringLiteral("Настройка шкалы отметок"));
    third->addWidget(timeLabel);
    third->addWidget(m_timeSE);
    third->addWidget(label(QStringLiteral("мин"), this, "MinLabel"));
    third->addWidget(m_saveTimeBtn);
    third->addSpacing(dpiScaled(24));
    third->addWidget(label(QStringLiteral("Отметки:"), this, "MarksCaption"));
    third->addWidget(m_marksLabel);
    third->addWidget(m_scaleBtn);
    third->addStretch();
    // Placed after the stretch, so the start button sits at the right end of the third row, taller
    // and bold.
    m_netTestBtn = new QPushButton(QStringLiteral("Сетевое тестирование"), this);
    m_netTestBtn->setObjectName(QStringLiteral("NetTestBtn"));
    m_netTestBtn->setMinimumHeight(dpiScaled(36));
    m_netTestBtn->setMinimumWidth(dpiScaled(190));
    m_netTestBtn->setFont(bold);
    third->addWidget(m_netTestBtn);
    body->addLayout(third);
}

// Builds a row with the session number, auto-increment and keep-test controls. It is added to body
// but starts hidden.
void TMainForm::buildSessionPanel(QVBoxLayout* body) {
    m_localPanel = new QWidget(this);
    m_localPanel->setObjectName(QStringLiteral("LocalPanel"));
    auto* row = new QHBoxLayout(m_localPanel);
    row->setContentsMargins(0, 0, 0, 0);
    m_sessionNoEdit = new QSpinBox(m_localPanel);
    m_sessionNoEdit->setObjectName(QStringLiteral("SessionNoEdit"));
    // Session numbers range from 0 to 999999.
    m_sessionNoEdit->setRange(0, 999999);
    auto* noLabel = label(QStringLiteral("Номер сессии"), m_localPanel, "SessionNoLabel");
    noLabel->setBuddy(m_sessionNoEdit);
    m_incSessionNoCB = new QCheckBox(QStringLiteral("Автоинкремент номера сессии"), m_localPanel);
    m_incSessionNoCB->setObjectName(QStringLiteral("IncSessionNoCB"));
    m_noDeleteCB = new QCheckBox(QStringLiteral("Не удалять тест после завершения"), m_localPanel);
    m_noDeleteCB->setObjectName(QStringLiteral("NoDeleteCB"));
    row->addWidget(noLabel);
    row->addWidget(m_sessionNoEdit);
    row->addWidget(m_incSessionNoCB);
    row->addWidget(m_noDeleteCB);
    row->addStretch();
    m_localPanel->hide();
    body->addWidget(m_localPanel);
}

// Clicks go to action methods or to lambdas. Actions that may show dialogs run through
// operation(), which redraws every control afterwards.
void TMainForm::connectControls() {
    // Uses activated, not currentIndexChanged, so only a user's choice reaches chooseRoot and
    // openTest, not filling the boxes from code.
    connect(m_testDirCB, &QComboBox::activated, this, &TMainForm::chooseRoot);
    connect(m_dirBtn, &QToolButton::clicked, this, &TMainForm::chooseRootFolder);
    connect(m_testsCB, &QComboBox::activated, this, &TMainForm::openTest);
    connect(m_newTestBtn, &QPushButton::clicked, this, &TMainForm::newTest);
    connect(m_stayOnTopBtn, &QToolButton::toggled, this, &TMainForm::setStayOnTop);
    connect(m_helpBtn, &QToolButton::clicked, this,
            [this] { m_dialogs->showHelp(QStringLiteral("catalog")); });
    connect(m_aboutBtn, &QToolButton::clicked, this, [this] { m_dialogs->showAbout(); });

    connect(m_questLB, &QuestionListView::rowPressed, this, &TMainForm::pressRow);
    connect(m_questLB, &QuestionListView::arrowReleased, this, &TMainForm::arrowReleased);
    // A double-click edits only while the catalog enables the edit button, the same rule as the
    // button. The row argument is ignored.
    connect(m_questLB, &QuestionListView::rowDoubleClicked, this, [this](int) {
        if (m_console->catalog().buttons().edit)
            editQuestion(keyMods(QApplication::keyboardModifiers()));
    });
    // Leaving the list first tells the catalog, then redraws the selection from it.
    connect(m_questLB, &QuestionListView::focusLeft, this, [this] {
        m_console->catalog().leaveList();
        m_questLB->refreshSelection();
    });
    connect(m_addBtn, &QToolButton::clicked, this, &TMainForm::addQuestion);
    connect(m_editBtn, &QToolButton::clicked, this,
            [this] { editQuestion(keyMods(QApplication::keyboardModifiers())); });
    connect(m_delBtn, &QToolButton::clicked, this, &TMainForm::deleteQuestions);
    connect(m_upBtn, &QToolButton::clicked, this, &TMainForm::moveUp);
    connect(m_downBtn, &QToolButton::clicked, this, &TMainForm::moveDown);
    connect(m_listBtn, &QToolButton::clicked, this, &TMainForm::listQuestions);
    connect(m_webExportBtn, &QToolButton::clicked, this, &TMainForm::exportWebPage);
    connect(m_exportBtn, &QToolButton::clicked, this, &TMainForm::exportTest);
    connect(m_importBtn, &QToolButton::clicked, this, &TMainForm::importQuestions);

    connect(m_netDirBtn, &QToolButton::clicked, this, &TMainForm::chooseExchangeFolder);
    // Uses clicked, which fires only for user clicks, so setting the check or text from code does
    // not call these actions back.
    connect(m_directNetCB, &QCheckBox::clicked, this, &TMainForm::tcpClicked);
    connect(m_portEdit, &QLineEdit::returnPressed, this, &TMainForm::portEntered);

    connect(m_multiTestCB, &QCheckBox::clicked, this, &TMainForm::multiTestClicked);
    connect(m_multiSetBtn, &QPushButton::clicked, this,
            [this] { operation([this] { m_console->configureMultiTest(); }); });
    connect(m_variantsBtn, &QPushButton::clicked, this,
            [this] { operation([this] { m_dialogs->generateVariants(*m_console); }); });
    connect(m_scaleBtn, &QToolButton::clicked, this,
            [this] { operation([this] { m_dialogs->editScale(m_console->settings().marks); }); });
    connect(m_arcBtn, &QToolButton::clicked, this,
            [this] { m_dialogs->showArchive(m_console->settings()); });
    // The note from saveTimeAndCount is taken out of the operation and shown after it. An empty
    // note leaves the status line as it was.
    connect(m_saveTimeBtn, &QToolButton::clicked, this, [this] {
        std::string note;
        operation([this, &note] { note = m_console->saveTimeAndCount(); });
        showNote(toQt(note));
    });
    connect(m_netTestBtn, &QPushButton::clicked, this, &TMainForm::startNetworkTest);

    // The lambdas capture a reference to the controller's panel. It stays valid while m_console
    // lives, that is, until the destructor.
    SelectionPanel& panel = m_console->panel();
    // When a refresh writes values into the fields, valueChanged fires but m_refreshing stops it
    // being committed. A user's change is committed and then redrawn, so the fields show what the
    // panel holds after the commit.
    connect(m_qActualSE, &QSpinBox::valueChanged, this, [this, &panel](int v) {
        if (m_refreshing) return;
        panel.commitCount(v);
        refreshPanel();
    });
    connect(m_fromSE, &QSpinBox::valueChanged, this, [this, &panel](int v) {
        if (m_refreshing) return;
        panel.commitFrom(v);
        refreshPanel();
    });
    connect(m_toSE, &QSpinBox::valueChanged, this, [this, &panel](int v) {
        if (m_refreshing) return;
        panel.commitTo(v);
        refreshPanel();
    });
    // The minutes are only stored; nothing else is redrawn.
    connect(m_timeSE, &QSpinBox::valueChanged, this, [this, &panel](int v) {
        if (m_refreshing) return;
        panel.setMinutes(v);
    });
    // Radio buttons and the check box use clicked, which fires only for user clicks, so they need
    // no m_refreshing guard.
    connect(m_randomRB, &QRadioButton::clicked, this, [this, &panel] {
        panel.setMode(SelectionMode::Random);
        refreshPanel();
    });
    connect(m_succRB, &QRadioButton::clicked, this, [this, &panel] {
        panel.setMode(SelectionMode::Consecutive);
        refreshPanel();
    });
    connect(m_diffVarCB, &QCheckBox::clicked, this, [this, &panel](bool on) {
        panel.setDifferentSets(on);
        refreshPanel();
    });
    // The session number obeys m_refreshing, like the other number fields. The two check boxes use
    // clicked.
    connect(m_sessionNoEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_refreshing) m_console->sessionPanel().setSessionNo(v);
    });
    connect(m_incSessionNoCB, &QCheckBox::clicked, this,
            [this](bool on) { m_console->sessionPanel().setAutoIncrement(on); });
    connect(m_noDeleteCB, &QCheckBox::clicked, this,
            [this](bool on) { m_console->sessionPanel().setNoDelete(on); });
    // The log window's request to show or hide itself is handled by the main window.
    connect(m_log.get(), &TLogTCPForm::toggleRequested, this, &TMainForm::toggleLogWindow);
}

}  // namespace quizora::srv
