// The analysis page of the session window: the chart in its scroll box,
// the picture button under the selected bar, "личные результаты (F2)" and
// the text of the question the mouse points at.

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "file_util.h"
#include "picture_decoder.h"
#include "qt_text.h"
#include "results/analysis_text.h"
#include "rich_text_view.h"
#include "run_form.h"
#include "run_form_art.h"
#include "run_form_chart.h"
#include "run_form_stats.h"
#include "text_viewer.h"

namespace quizora::srv {

namespace {

// The figures and up to two reasons; the hint has them all.
constexpr int kStatsLines = 3;

// Maps an analysis text line's style to the memo's line style. Questions are navy with the first
// flag set, rules are grey, and details or any other value get plain black.
TextLineStyle areaStyle(TextStyle style) {
    switch (style) {
        case TextStyle::Question:
            return {QColor(0, 0, 128), true, false};
        case TextStyle::Rule:
            return {QColor(128, 128, 128), false, false};
        case TextStyle::Detail:
            // Detail shares the black fallback after the switch, which also covers a value outside
            // the listed cases.
            break;
    }
    return {QColor(0, 0, 0), false, false};
}

}  // namespace

// Builds the page from top to bottom: chart box, picture strip, figures label, details box, memo,
// then the report row. Clicks, the details box, the picture button and scrolling all reach the
// engine through withEngine. Mouse moves go to chartMoved, which does its own busy check.
QWidget* TRunForm::buildAnalysisPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AnalysisSheet"));
    m_chartBox = new QScrollArea(page);
    m_chartBox->setObjectName(QStringLiteral("ChartBox"));
    // Not resizable, so the chart keeps its own width and scrolls sideways when it is wider than
    // the box. The height is fixed, so the vertical bar stays off.
    m_chartBox->setWidgetResizable(false);
    m_chartBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chartBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chart = new AnalysisChart;
    m_chartBox->setWidget(m_chart);
    // The starting height is the scaled chart height plus both frame edges. refreshAnalysisView
    // adds the scroll bar's height while the chart scrolls.
    m_chartBox->setFixedHeight(dpiScaled(kChartHeight) + 2 * m_chartBox->frameWidth());

    // The picture button sits under the selected bar's centre.
    m_picStrip = new QWidget(page);
    m_picStrip->setObjectName(QStringLiteral("PicStrip"));
    m_showPicBtn = new QToolButton(m_picStrip);
    m_showPicBtn->setObjectName(QStringLiteral("ShowPicBtn"));
    m_showPicBtn->setIcon(runGlyph(RunGlyph::Picture));
    m_showPicBtn->setToolTip(QStringLiteral("Показать картинку или документ (F3)"));
    m_showPicBtn->setAutoRaise(true);
    m_showPicBtn->hide();
    // The strip is as tall as the button and has a fixed height, so hiding the button does not
    // collapse it or move the widgets below.
    m_picStrip->setFixedHeight(m_showPicBtn->sizeHint().height());

    // Figures of the selected question and, for one whose key looks wrong,
    // the reasons, in red.
    auto* statsLabel = new QLabel(page);
    // No member holds this label. refreshAnalysisView finds it by this object name, so renaming it
    // stops the figures from being drawn.
    statsLabel->setObjectName(QStringLiteral("StatsLabel"));
    statsLabel->setWordWrap(true);
    statsLabel->setTextFormat(Qt::PlainText);
    statsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its room is kept whether it shows a question or not, and however many
    // reasons it lists, so pointing along the chart never moves the text
    // below it nor grows the window; what does not fit is in its hint.
    statsLabel->setFixedHeight(statsLabel->fontMetrics().lineSpacing() * kStatsLines +
                               2 * statsLabel->margin());
    QSizePolicy keep = statsLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    // The Ignored horizontal policy keeps long figures from asking for width; they wrap inside the
    // page instead.
    keep.setHorizontalPolicy(QSizePolicy::Ignored);
    statsLabel->setSizePolicy(keep);
    // It starts hidden and is shown by refreshAnalysisView only when the description is not empty.
    statsLabel->hide();

    m_detailsCB = new QCheckBox(QStringLiteral("личные результаты (F2)"), page);
    m_detailsCB->setObjectName(QStringLiteral("DetailsCB"));
    m_analysisMemo = new TextViewer(page);
    m_analysisMemo->setObjectName(QStringLiteral("AnalysisMemo"));
    m_analysisMemo->setGutterVisible(false);

    auto* row = new QHBoxLayout;
    // The order copy, save, print, spreadsheet is what the four connects below rely on by index.
    m_analysisButtons = reportButtons(page, "A", row);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_chartBox);
    layout->addWidget(m_picStrip);
    layout->addWidget(statsLabel);
    layout->addWidget(m_detailsCB);
    layout->addWidget(m_analysisMemo, 1);
    layout->addLayout(row);

    connect(m_chart, &AnalysisChart::mouseMoved, this, &TRunForm::chartMoved);
    connect(m_chart, &AnalysisChart::clicked, this, &TRunForm::chartClicked);
    connect(m_detailsCB, &QCheckBox::toggled, this, &TRunForm::setDetails);
    connect(m_showPicBtn, &QToolButton::clicked, this, &TRunForm::showPicture);
    // The picture button's place depends on the scroll value, so each scroll redraws the view.
    // That redraw reads the engine, hence withEngine.
    connect(m_chartBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        withEngine([this]() -> Then {
            refreshAnalysisView();
            return {};
        });
    });
    connect(m_analysisButtons[0], &QPushButton::clicked, this, &TRunForm::copyReport);
    connect(m_analysisButtons[1], &QPushButton::clicked, this, &TRunForm::saveReport);
    connect(m_analysisButtons[2], &QPushButton::clicked, this, &TRunForm::printReport);
    connect(m_analysisButtons[3], &QPushButton::clicked, this, &TRunForm::exportWorkbook);
    return page;
}

// Shows or hides the analysis tab as the monitor says. If the tab is being hidden while current,
// it switches to the results page first so the tab widget is not left on a hidden page. Then it
// redraws the page.
void TRunForm::refreshAnalysis() {
    ResultMonitor& monitor = *m_run.monitor();
    const int tab = m_pageControl->indexOf(m_analysisSheet);
    const bool visible = monitor.analysisTabVisible();
    if (!visible && m_pageControl->currentIndex() == tab)
        m_pageControl->setCurrentWidget(m_resultSheet);
    m_pageControl->setTabVisible(tab, visible);
    refreshAnalysisView();
}

void TRunForm::refreshAnalysisView() {
    const AnalysisView& view = m_run.monitor()->view();
    m_chart->setPicture(chartPicture(view));
    // Figures and flags are drawn only when a LiveStatistics is a direct child of the window.
    // Without one, the chart's flags and the label keep what they had.
    if (const auto* stats = findChild<LiveStatistics*>(QString(), Qt::FindDirectChildrenOnly)) {
        m_chart->setFlagged(stats->flagged());
        auto* label = findChild<QLabel*>(QStringLiteral("StatsLabel"));
        const QString text = toQt(stats->describe(view.selected()));
        // The label is touched only when its text changes, so the many redraws with the same text
        // do not restyle it. Text with a line break counts as figures plus reasons and turns red;
        // one line of figures stays black. Empty text hides the label, but its room stays.
        if (label && label->text() != text) {
            label->setText(text);
            label->setToolTip(text);
            const bool flagged = text.contains(QLatin1Char('\n'));
            label->setStyleSheet(flagged ? QStringLiteral("color: #c00000;") : QString());
            label->setVisible(!text.isEmpty());
        }
    }
    // The box grows by the scroll bar's height only while the chart scrolls.
    const int height =
        dpiScaled(kChartHeight) + 2 * m_chartBox->frameWidth() +
        (view.layout().scrolls ? m_chartBox->horizontalScrollBar()->sizeHint().height() : 0);
    // The height is reset only when it differs, to avoid a relayout on every redraw.
    if (m_chartBox->height() != height) m_chartBox->setFixedHeight(height);
    QStringList lines;
    std::vector<TextLineStyle> styles;
    for (const TextAreaLine& l : view.text()) {
        lines << toQt(l.text);
        styles.push_back(areaStyle(l.style));
    }
    // Redrawn only when the text changed, so that a selection in it stays.
    bool same = m_analysisMemo->lineCount() == lines.size();
    for (int i = 0; same && i < lines.size(); ++i) same = m_analysisMemo->lineText(i) == lines[i];
    if (!same) m_analysisMemo->setPlainLines(lines, std::move(styles));
    const bool picture = view.pictureVisible();
    m_showPicBtn->setVisible(picture);
    // The view works in unscaled units, so the button width and scroll value are divided by the
    // DPI factor and truncated. For example, at 1.5 a 30 px button and a 150 px scroll go in as 20
    // and 100. The returned left is scaled back and offset by the chart box's place in the strip's
    // coordinates plus its frame.
    if (picture) {
        const double scale = dpiFactor();
        const int w = m_showPicBtn->sizeHint().width();
        const int left = view.pictureButtonLeft(
            static_cast<int>(w / scale),
            static_cast<int>(m_chartBox->horizontalScrollBar()->value() / scale));
        m_showPicBtn->move(
            m_chartBox->x() - m_picStrip->x() + m_chartBox->frameWidth() + dpiScaled(left), 0);
    }
}

// Moves skip withEngine, so a burst during a poll collapses into the single newest position. With
// no poller the check is skipped. m_engineBusy marks the call so the other handlers wait. The view
// is redrawn only when mouseMove reports a change.
void TRunForm::chartMoved(int x, int y) {
    // The newest position only, once the poll is over.
    if (m_poller && (polling() || m_engineBusy)) {
        m_moveWaiting = true;
        m_moveX = x;
        m_moveY = y;
        return;
    }
    m_engineBusy = true;
    const bool changed = m_run.monitor()->view().mouseMove(x, y);
    m_engineBusy = false;
    if (changed) refreshAnalysisView();
}

void TRunForm::chartClicked(int x, int y) {
    withEngine([this, x, y]() -> Then {
        m_run.monitor()->view().click(x, y);
        refreshAnalysisView();
        return {};
    });
}

void TRunForm::setDetails(bool on) {
    withEngine([this, on]() -> Then {
        m_run.monitor()->view().setDetails(on);
        refreshAnalysisView();
        return {};
    });
}

// Only the request is made while the engine is held. Reading the file and opening the window are
// handed back to run outside the engine, so they do not hold the polls up. A copy of the request
// is captured. No request means nothing happens.
void TRunForm::showPicture() {
    withEngine([this]() -> Then {
        auto request = m_run.monitor()->view().picture(m_run.exchangeDir(), m_run.values().session);
        if (!request) return {};
        return [this, r = *request] { showMedia(r); };
    });
}

// Reads at most kMaxPictureFileBytes. Rich text goes through as it is; anything else must decode
// as a picture. A failed read or decode shows the request's failText and stops there.
void TRunForm::showMedia(const MediaRequest& request) {
    const auto bytes = readFile(request.path, static_cast<std::size_t>(kMaxPictureFileBytes));
    std::optional<DecodedPicture> picture;
    if (bytes && !request.richText) picture = decodePicture(QByteArray::fromStdString(*bytes));
    if (!bytes || (!request.richText && !picture)) {
        m_messages.error(request.failText);
        return;
    }
    // The magnifier: beside the session window, reused for each picture.
    auto* window = findChild<QDialog*>(QStringLiteral("MagnifyForm"));
    if (!window) {
        window = new QDialog(this);
        window->setObjectName(QStringLiteral("MagnifyForm"));
        auto* pages = new QStackedWidget(window);
        pages->setObjectName(QStringLiteral("MagnifyPages"));
        auto* scroll = new QScrollArea(pages);
        auto* image = new QLabel(scroll);
        image->setObjectName(QStringLiteral("Image1"));
        scroll->setWidget(image);
        scroll->setAlignment(Qt::AlignCenter);
        auto* rich = new RichTextView(pages);
        rich->setObjectName(QStringLiteral("RichEdit"));
        pages->addWidget(scroll);
        pages->addWidget(rich);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pages);
    }
    auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("MagnifyPages"));
    // The title is the part after the last slash; a path with no slash is used whole.
    const std::size_t slash = request.path.rfind('/');
    window->setWindowTitle(toQt(request.path.substr(slash == std::string::npos ? 0 : slash + 1)));
    // With no primary screen, a 1024 by 768 area is assumed.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // Rich text asks for 600 by 500, scaled; a picture asks for its own size plus 8 px each way.
    // Both are then capped at half the screen width and the screen height less 80. For example, a
    // 1400 by 900 image on a 1920 by 1080 screen asks for 1408 by 908 and gets 960 by 908.
    QSize want(dpiScaled(600), dpiScaled(500));
    if (request.richText) {
        auto* rich = window->findChild<RichTextView*>(QStringLiteral("RichEdit"));
        rich->setRtf(*bytes);
        pages->setCurrentWidget(rich);
    } else {
        auto* image = window->findChild<QLabel*>(QStringLiteral("Image1"));
        image->setPixmap(QPixmap::fromImage(picture->image));
        image->adjustSize();
        pages->setCurrentIndex(0);
        want = picture->image.size() + QSize(8, 8);
    }
    window->resize(std::min(want.width(), screen.width() / 2),
                   std::min(want.height(), screen.height() - 80));
    // Placed 4 px right of the session window's frame, level with its top. It is pulled left when
    // it would pass the screen's right edge.
    window->move(std::min(frameGeometry().right() + 4, screen.right() - window->width()),
                 frameGeometry().top());
    window->show();
    window->raise();
}

}  // namespace quizora::srv
