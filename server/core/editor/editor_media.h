#pragma once
// What the editor window does with pictures and sounds. The engine decides
// what to show and play; the window loads and draws. Tests record.

#include <optional>
#include <string>

namespace quizora::srv {

class EditorMedia {
public:
    enum class Pane { Image, RichText };

    virtual ~EditorMedia() = default;
    // Loads an existing file into its pane (at most widthLimit pixels
    // wide); the loader's own error text when it cannot.
    virtual std::optional<std::string> showPicture(const std::string& path, Pane pane,
                                                   int widthLimit) = 0;
    // The window's own picture, after a failed check.
    virtual void showDefaultPicture() = 0;
    virtual void clearPicture() = 0;
    // The picture viewer, showing the file at full size.
    virtual void magnify(const std::string& path) = 0;
    // Plays without waiting; a computer without sound stays silent.
    virtual void playSound(const std::string& path) = 0;
};

// Shows and plays nothing; for tools and measurements without a screen.
class NoEditorMedia : public EditorMedia {
public:
    std::optional<std::string> showPicture(const std::string&, Pane, int) override {
        return std::nullopt;
    }
    void showDefaultPicture() override {}
    void clearPicture() override {}
    void magnify(const std::string&) override {}
    void playSound(const std::string&) override {}
};

}  // namespace quizora::srv
