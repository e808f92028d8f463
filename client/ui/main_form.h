#pragma once
// TMainForm, the test window: the question text, its picture or RTF
// illustration and sound, the answer box, "Отправить ответ" and "Отвечу
// потом", the clock and the counters. It draws the TestRun the flow
// names, hands clicks and keys to the flow, and shows what the loader
// fetches. Pictures are decoded on a worker thread; one that arrives for a
// question no longer shown is dropped.

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "exchange/station_exchange.h"
#include "picture_decoder.h"

class QLabel;
class QMovie;
class QTimer;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QFrame;
class QBuffer;

namespace quizora {
class RichTextView;
class SoundPlayer;
}  // namespace quizora

namespace quizora::cln {

class AnswerBox;
class StationFlow;
class TestRun;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // The question text's base font size in points.
    static constexpr int kQuestionBaseSize = 16;
    // The text keeps at least this much beside a picture.
    static constexpr int kMinTextWidth = 300;
    // The picture area with the default picture.
    static constexpr int kDefaultAreaWidth = 184;

    TMainForm(StationFlow& flow, bool fullScreen, bool stayOnTop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // A test starts on this window.
    void showTest(TestRun& run);
    // Draws what the run holds now; a new question is set up anew.
    void refresh();
    // The engine is gone (the program ends): nothing more is read.
    void detach();
    void closeByProgram();

    // What the loader delivers.
    void showPicture(const Illustration& picture);
    void showDefaultPicture();
    void playSound(const std::string& bytes);
    void hideSound();

    // The picture window for what is shown (MagnifyBtn).
    void magnify();

    // For tests and screenshots: the picture shown is the default one, a
    // decoded picture, or an RTF illustration.
    enum class PictureMode { Default, Picture, Rtf };
    PictureMode pictureMode() const { return m_pictureMode; }
    const QImage& picture() const { return m_picture; }
    bool pictureDecoding() const { return m_decoding; }
    int pictureAreaWidth() const;

signals:
    // A decoded picture is on screen, or the default one after a failure.
    void pictureSettled();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopStrip();
    void buildMiddle();
    void buildBottom();
    void setUpKeys();
    void layoutControls();
    void newQuestion();
    void renderQuestionText();
    void updateArrow();
    void answer();
    void later();
    void fontLarger();
    void fontSmaller();
    void setPictureOnly(bool on);
    void setAreaWidth(int width, bool handle);
    void fitPictureArea();
    void pictureDecoded();
    void showDecoded(const DecodedPicture& picture);
    void stopMovie();
    // The pupil leaves the test for another program or minimises it, and
    // comes back; windows of our own (boxes, the picture window) are no
    // leaving.
    void presenceLeft();
    void presenceReturned();
    // The focus moved somewhere: back at once when a window of ours has it,
    // else judged once the focus has settled (m_presenceCheck).
    void presenceMayHaveChanged();
    // A window of this program has the focus and the test window is not
    // minimised.
    bool programActive() const;

    StationFlow& m_flow;
    TestRun* m_run = nullptr;
    bool m_closedByProgram = false;
    QTimer* m_presenceCheck;
    int m_shownQuestion = -1;
    int m_textScale = 0;
    bool m_pictureOnly = false;

    PictureMode m_pictureMode = PictureMode::Default;
    QImage m_picture;
    QByteArray m_pictureBytes;  // an animated GIF's, for its movie
    bool m_animated = false;
    std::string m_rtf;
    int m_serial = 0;
    int m_decodeSerial = -1;
    bool m_decoding = false;
    QFutureWatcher<std::optional<DecodedPicture>>* m_decoder;
    QMovie* m_movie = nullptr;
    QBuffer* m_movieBuffer = nullptr;
    SoundPlayer* m_sound;
    QString m_gaugeStyle;

    QLabel* m_testNameLabel;
    QToolButton* m_fontPlusBtn;
    QToolButton* m_fontMinusBtn;
    QToolButton* m_soundBtn;
    QToolButton* m_magnifyBtn;
    QSplitter* m_splitter;
    RichTextView* m_qRichEdit;
    QScrollArea* m_scrollBox;
    QLabel* m_image1;
    RichTextView* m_richEdit;
    QLabel* m_arrPanel;
    AnswerBox* m_answerGB;
    QFrame* m_bevel;
    QPushButton* m_okBtn;
    QPushButton* m_furtherBtn;
    QLabel* m_timeLabel;
    QProgressBar* m_timeGauge;
    QLabel* m_timeMoreLabel;
    QLabel* m_extraTimeLabel;
    QLabel* m_questLabel;
    QProgressBar* m_qGauge;
    QLabel* m_qMoreLabel;
    QLabel* m_curResLabel;
};

}  // namespace quizora::cln
