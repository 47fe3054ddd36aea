#pragma once

#include <QString>

// The minimal window's title, from one of two sources: plain, or naming libcurl's version, which
// makes the program load libcurl and its libraries as the real one does.
QString MinimalWindowTitle();
