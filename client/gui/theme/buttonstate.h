// The states an image-state button shows a picture for. The artwork draws caption buttons for
// them, and the button takes them as its own, so the pictures know nothing of the widget.
#pragma once

namespace gui::art {

enum class ButtonState { Disabled = 0, Normal = 1, Hover = 2, Pressed = 3 };

} // namespace gui::art
