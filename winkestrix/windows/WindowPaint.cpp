/*
 * Paints a localized string at client position (10, 40); BeginPaint and EndPaint are paired so
 * that the update region is validated.
 */
#include "WindowPaint.h"

#include "ProgramResources.h"

namespace winkestrix {

void PaintLoadingText(HWND window, UINT stringId)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const std::wstring text = LoadLocalizedString(stringId);
    TextOutW(dc, 10, 40, text.c_str(), static_cast<int>(text.size()));
    EndPaint(window, &paint);
}

}  // namespace winkestrix
