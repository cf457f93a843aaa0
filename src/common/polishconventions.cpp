/*
 * Builds the one collator the program orders texts by, and sorts lists with it through sort keys
 * computed once per text.
 */
#include "polishconventions.h"

#include <algorithm>
#include <vector>

namespace Spisarka {

QCollator PolishConventions::collator()
{
    QCollator collator(locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

void PolishConventions::sort(QStringList &texts)
{
    const QCollator order = collator();
    // Keys once per text: comparing through the collator inside the sort is far slower.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : std::as_const(texts))
        keys.push_back(order.sortKey(text));
    // Indices are sorted rather than the texts, so each key stays with its text. stable_sort keeps
    // texts the collator finds equal, such as "Abc" and "abc", in their incoming order.
    std::vector<int> positions(texts.size());
    for (int i = 0; i < int(positions.size()); ++i)
        positions[i] = i;
    std::stable_sort(positions.begin(), positions.end(),
                     [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (int i : positions)
        sorted.append(texts.at(i));
    texts = sorted;
}

} // namespace Spisarka
