#include "ui/WindowAccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "ui/frmMorbanek.h"

namespace morbanek {

namespace {

// Qt asks every installed factory for each class of an object's hierarchy,
// most derived first; this one answers for the window's own class only.
QAccessibleInterface* FrameInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (className != QLatin1String(frmMorbanek::staticMetaObject.className())) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void Describe(QWidget& control, const QString& name, const QString& description) {
    control.setAccessibleName(name);
    control.setAccessibleDescription(description);
    control.setToolTip(description);
}

// Qt keeps one entry for a factory installed twice.
void ReportWindowsAsFrames() { QAccessible::installFactory(&FrameInterface); }

}  // namespace morbanek
