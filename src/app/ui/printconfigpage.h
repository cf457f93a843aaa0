#pragma once
#include <QWidget>

namespace Spisarka {

// The page "KonfWydruki" (TabSheet4): report templates, copies, printer choice and PDF export.
class PrintConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit PrintConfigPage(QWidget *parent = nullptr);
};

} // namespace Spisarka
