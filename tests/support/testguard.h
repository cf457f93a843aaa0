#pragma once
#include "common/dberror.h"

#include <QString>
#include <QTest>
#include <exception>

// An exception escaping a test function would end the whole test program (Qt Test rethrows it),
// so that the later cases never run. The body of a test function that may throw is a try block
// ending in SPISARKA_TEST_CATCH; the exception then fails that function alone, with its text, and
// counts as an expected failure after QEXPECT_FAIL. Defined outside the class, as a function try
// block (moc cannot read one inside the class; there the try block goes inside the braces):
//
//   void TestX::someCase()
//   try {
//       ...
//   }
//   SPISARKA_TEST_CATCH
#define SPISARKA_TEST_CATCH                                                                                  \
    catch (...)                                                                                              \
    {                                                                                                        \
        QFAIL(qPrintable(Spisarka::Test::currentExceptionText()));                                           \
    }

namespace Spisarka::Test {

// The text of the exception being handled; call only inside a catch block.
inline QString currentExceptionText()
{
    try {
        throw;
    } catch (const DbError &e) {
        return QStringLiteral("unexpected exception: ") + e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("unexpected exception: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unexpected exception of an unknown type");
    }
}

} // namespace Spisarka::Test
