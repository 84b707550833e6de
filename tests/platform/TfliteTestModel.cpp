/*
 * Serializes a TestModelLayout into a TFLite flatbuffer. TestFlatWriter first records a tree of
 * nodes (tables, vectors of tables, byte vectors and strings), each identified by its index.
 * finish then writes an 8-byte header with the root offset and the "TFL3" identifier and places
 * the tree depth-first from the root. Each child is written after the slot that refers to it, and
 * the slot is patched with the forward distance. writeTestModel builds buffers, tensors,
 * operators, operator codes, one subgraph and the model table in that order.
 */
#include "TfliteTestModel.h"

#include <cstring>

namespace rendivo::tflite_test {

namespace {

// A flatbuffer written front to back: each table's vtable just before it,
// then its children, whose offsets are patched once they are placed.
class TestFlatWriter {
public:
    struct Field {
        int number;
        // Every field gets a slot of at least four bytes; only width 8 takes eight.
        int width;  // 1, 4 or 8 bytes; 0: an offset to node `child`
        std::int64_t value;
        int child;
    };
    // Child -1: a scalar refers to no node.
    static Field scalar(int number, int width, std::int64_t value) { return {number, width, value, -1}; }
    static Field ref(int number, int child) { return {number, 0, 0, child}; }

    int table(std::vector<Field> fields) { return add({Kind::table, std::move(fields), {}, {}, 0}); }
    int tables(std::vector<int> children) { return add({Kind::tables, {}, std::move(children), {}, 0}); }
    // elementSize turns the byte length into the stored element count.
    int bytes(QByteArray data, int elementSize) { return add({Kind::bytes, {}, {}, std::move(data), elementSize}); }
    int string(const QString& text) { return add({Kind::string, {}, {}, text.toUtf8(), 1}); }
    int ints(const std::vector<int>& values) { return bytes(intBytes(values), 4); }

    // Must be called once, after every node is added; the root offset goes in bytes 0–3.
    QByteArray finish(int root) {
        m_out = QByteArray(8, '\0');
        std::memcpy(m_out.data() + 4, "TFL3", 4);
        put32(0, std::uint32_t(place(root)));
        return m_out;
    }

private:
    enum class Kind { table, tables, bytes, string };
    struct Node {
        Kind kind;
        std::vector<Field> fields;
        std::vector<int> children;
        QByteArray data;
        int elementSize;
    };

    int add(Node node) {
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size()) - 1;
    }
    void align(int to) {
        while (m_out.size() % to != 0)
            m_out.append('\0');
    }
    void append(const void* data, int size) { m_out.append(static_cast<const char*>(data), size); }
    void put32(qsizetype pos, std::uint32_t value) { std::memcpy(m_out.data() + pos, &value, 4); }

    // Returns the byte position of the placed node, which callers subtract from their slot to get
    // the stored offset.
    qsizetype place(int index) {
        const Node node = m_nodes[std::size_t(index)];
        switch (node.kind) {
        case Kind::table: return placeTable(node);
        case Kind::tables: {
            align(4);
            const qsizetype pos = m_out.size();
            const std::uint32_t count = std::uint32_t(node.children.size());
            append(&count, 4);
            // Slots are reserved zeroed and each filled once its child is placed; children always
            // land after the vector, so every offset is positive.
            m_out.append(QByteArray(qsizetype(4 * count), '\0'));
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                const qsizetype slot = pos + 4 + qsizetype(4 * i);
                put32(slot, std::uint32_t(place(node.children[i]) - slot));
            }
            return pos;
        }
        case Kind::bytes:
        case Kind::string: {
            // Data after the length field starts 16-byte aligned, as real models keep it.
            while ((m_out.size() + 4) % 16 != 0)
                m_out.append('\0');
            const qsizetype pos = m_out.size();
            // Strings count bytes without their terminator, which is appended separately.
            const std::uint32_t count = std::uint32_t(node.data.size() / node.elementSize);
            append(&count, 4);
            m_out.append(node.data);
            if (node.kind == Kind::string)
                m_out.append('\0');
            return pos;
        }
        }
        return 0;
    }

    // Writes the vtable, then the table, then the children of its reference fields. With fields 0
    // (4 bytes) and 2 (a reference), offsets are 4 and 8, the table is 12 bytes and the vtable
    // holds [10, 12, 4, 0, 8].
    qsizetype placeTable(const Node& node) {
        int fieldCount = 0;
        std::vector<int> offsets;
        int tableSize = 4;
        for (const Field& field : node.fields) {
            // Numbers not given keep a zero entry in the vtable, which marks them absent.
            fieldCount = std::max(fieldCount, field.number + 1);
            offsets.push_back(tableSize);
            tableSize += field.width == 0 ? 4 : field.width == 8 ? 8 : 4;
        }
        align(4);
        const qsizetype vtable = m_out.size();
        std::vector<std::uint16_t> entries(std::size_t(2 + fieldCount), 0);
        // Entry 0 is the vtable's byte size and entry 1 the table's, both before the per-field
        // offsets.
        entries[0] = std::uint16_t(4 + 2 * fieldCount);
        entries[1] = std::uint16_t(tableSize);
        for (std::size_t i = 0; i < node.fields.size(); ++i)
            entries[std::size_t(2 + node.fields[i].number)] = std::uint16_t(offsets[i]);
        append(entries.data(), int(entries.size() * 2));
        align(4);
        const qsizetype table = m_out.size();
        // The table starts with the signed distance back to its vtable.
        const std::int32_t back = std::int32_t(table - vtable);
        append(&back, 4);
        std::vector<std::pair<qsizetype, int>> refs;
        for (const Field& field : node.fields) {
            if (field.width == 0) {
                refs.emplace_back(m_out.size(), field.child);
                m_out.append(QByteArray(4, '\0'));
            } else if (field.width == 8) {
                append(&field.value, 8);
            } else {
                // A narrower scalar sits in the first bytes of its slot (little-endian).
                const std::int32_t value = std::int32_t(field.value);
                append(&value, 4);
            }
        }
        // Children are placed only after the whole table is written, so their offsets reach
        // forward past it.
        for (const auto& [slot, child] : refs)
            put32(slot, std::uint32_t(place(child) - slot));
        return table;
    }

    std::vector<Node> m_nodes;
    QByteArray m_out;
};

}  // namespace

// Host byte order, written as raw bytes.
QByteArray floatBytes(const std::vector<float>& values) {
    return QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(float)));
}

QByteArray intBytes(const std::vector<int>& values) {
    // Copying to int32 fixes each element at four bytes whatever the width of int.
    std::vector<std::int32_t> copy(values.begin(), values.end());
    return QByteArray(reinterpret_cast<const char*>(copy.data()), qsizetype(copy.size() * 4));
}

QByteArray halfBytes(const std::vector<std::uint16_t>& values) {
    return QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * 2));
}

QByteArray writeTestModel(const TestModelLayout& layout) {
    using W = TestFlatWriter;
    W w;
    std::vector<int> codes;  // builtin code of each operator code entry
    // Buffer 0 is an empty table shared by every tensor without data; each constant gets its own
    // buffer.
    std::vector<int> buffers{w.table({})};
    std::vector<int> tensors;
    for (const TestTensor& t : layout.tensors) {
        int buffer = 0;
        if (!t.data.isEmpty()) {
            // Buffer data is stored as a vector of single bytes.
            buffers.push_back(w.table({W::ref(0, w.bytes(t.data, 1))}));
            buffer = int(buffers.size()) - 1;
        }
        // Tensor fields: shape, one-byte type, buffer index and name.
        tensors.push_back(w.table({W::ref(0, w.ints(t.shape)), W::scalar(1, 1, t.type), W::scalar(2, 4, buffer),
                                   W::ref(3, w.string(t.name))}));
    }
    std::vector<int> operators;
    for (const TestOperator& op : layout.operators) {
        // Operators sharing a builtin share one code entry, and the operator stores that entry's
        // index.
        auto found = std::find(codes.begin(), codes.end(), op.builtin);
        if (found == codes.end())
            found = codes.insert(codes.end(), op.builtin);
        std::vector<W::Field> fields{W::scalar(0, 4, found - codes.begin()), W::ref(1, w.ints(op.inputs)),
                                     W::ref(2, w.ints(op.outputs))};
        // Options type 0 writes no options, as the Prelu, Pad, Reshape and Logistic cases use.
        if (op.optionsType != 0) {
            std::vector<W::Field> options;
            for (const TestOption& option : op.options)
                options.push_back(W::scalar(option.number, option.width, option.value));
            fields.push_back(W::scalar(3, 1, op.optionsType));
            fields.push_back(W::ref(4, w.table(options)));
        }
        operators.push_back(w.table(fields));
    }
    std::vector<int> codeTables;
    for (const int builtin : codes)
        codeTables.push_back(w.table({W::scalar(0, 1, std::min(builtin, 127)), W::scalar(2, 4, 1), W::scalar(3, 4, builtin)}));
    const int subgraph = w.table({W::ref(0, w.tables(tensors)), W::ref(1, w.ints(layout.inputs)),
                                  W::ref(2, w.ints(layout.outputs)), W::ref(3, w.tables(operators)),
                                  W::ref(4, w.string(QStringLiteral("main")))});
    // Model table: schema version 3, operator codes, the single subgraph, a description and the
    // buffers.
    const int model = w.table({W::scalar(0, 4, 3), W::ref(1, w.tables(codeTables)), W::ref(2, w.tables({subgraph})),
                               W::ref(3, w.string(QStringLiteral("written by the tests"))),
                               W::ref(4, w.tables(buffers))});
    return w.finish(model);
}

}  // namespace rendivo::tflite_test
