// Texts.h - the viewer's texts, as code-page-932 byte strings.
#ifndef VOK_APP_TEXTS_H
#define VOK_APP_TEXTS_H

// "Vokサンプル Ver1.01"
inline constexpr char kWindowTitle[] =
    "Vok\x83"
    "T\x83\x93\x83"
    "v\x83\x8B"
    " Ver1.01";

// "DirectXが正常に稼動しませんでした。"
inline constexpr char kDeviceFailedText[] =
    "DirectX\x82\xAA\x90\xB3\x8F\xED\x82\xC9\x89\xD2\x93\xAE\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"
    "\x81"
    "B";

// "キャラクタファイル読込に失敗しました。"
inline constexpr char kLoadFailedText[] =
    "\x83"
    "L\x83\x83\x83\x89\x83"
    "N\x83"
    "^\x83"
    "t\x83"
    "@\x83"
    "C\x83\x8B\x93\xC7\x8D\x9E\x82\xC9\x8E\xB8\x94"
    "s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";

// "Xファイルの読み込みに失敗しました。(%s)"
inline constexpr char kPartFailedFormat[] =
    "X\x83"
    "t\x83"
    "@\x83"
    "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94"
    "s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B(%s)";

// "歩く"
inline constexpr char kWalkMotionName[] = "\x95\xE0\x82\xAD";

#endif  // VOK_APP_TEXTS_H
