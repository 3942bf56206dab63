#pragma once

// RTF measures lengths in twips (1/1440 inch); a note's document measures them in pixels of a
// 96 dpi screen. Font sizes are half points in RTF.
inline constexpr double TwipsPerPixel = 15.0;
inline constexpr double HalfPointsPerPoint = 2.0;
// The code page of notes that name none: the workstations that wrote them were Polish.
inline constexpr int NoteCodePage = 1250;
