#pragma once

#include <QObject>
#include <QString>

namespace ruvex {

// A text that tells its viewers when it changes, like the label bound to it.
class observable_text : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& get() const { return value_; }
    void set(const QString& value)
    {
        value_ = value;
        emit changed(value_);
    }

signals:
    void changed(const QString& value);

private:
    QString value_;
};

} // namespace ruvex
