/*
 * Turns a TFLite flatbuffer, either memory-mapped from a file or held in a byte array, into the
 * model's tensors, graph inputs and outputs, and operators with their decoded options.
 * TfliteFlatReader checks every offset, length and table layout against the buffer's size before
 * reading it. Any failure inside parsing is a thrown ParseFailure, which load and fromBytes turn
 * into an Error. Constant tensors keep pointers into the parsed bytes rather than copies, so the
 * model keeps the mapped QFile or the QByteArray alive for as long as it exists.
 */
#include "platform/TfliteModel.h"

#include "model/Error.h"
#include "platform/TfliteSchema.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace rendivo {

namespace tfs = rendivo::tflite_schema;

namespace {

// The error domain of every Error this file raises for a refused model, with kCorruptCode for
// malformed data and kUnsupportedCode for valid but unhandled features.
const QString kTfliteDomain = QStringLiteral("TFLite");
constexpr int kCorruptCode = 1;
constexpr int kUnsupportedCode = 2;
// No tensor of a model this program runs comes near this; a corrupt shape
// that does is refused before anything is allocated for it.
constexpr std::uint64_t kMaxTensorElements = std::uint64_t(1) << 26;

// Carries a refusal out of the parser to load or fromBytes, which add the file or model context
// and rethrow it as Error.
struct ParseFailure {
    QString what;
    int code;
};

// Declared noreturn so that callers such as activationOf and paddingOf can end on a refusal
// without a return statement.
[[noreturn]] void refuse(const QString& what, int code = kCorruptCode) { throw ParseFailure{what, code}; }

// Builtin operator names for the error that refuses one.
QString builtinName(int code) {
    // Indexed by builtin code, so a name's position in this list is its code; a code past the end
    // produces a message like "unsupported operator with builtin code 150".
    static const char* const kNames[] = {
        "ADD", "AVERAGE_POOL_2D", "CONCATENATION", "CONV_2D", "DEPTHWISE_CONV_2D", "DEPTH_TO_SPACE",
        "DEQUANTIZE", "EMBEDDING_LOOKUP", "FLOOR", "FULLY_CONNECTED", "HASHTABLE_LOOKUP", "L2_NORMALIZATION",
        "L2_POOL_2D", "LOCAL_RESPONSE_NORMALIZATION", "LOGISTIC", "LSH_PROJECTION", "LSTM", "MAX_POOL_2D", "MUL",
        "RELU", "RELU_N1_TO_1", "RELU6", "RESHAPE", "RESIZE_BILINEAR", "RNN", "SOFTMAX", "SPACE_TO_DEPTH", "SVDF",
        "TANH", "CONCAT_EMBEDDINGS", "SKIP_GRAM", "CALL", "CUSTOM", "EMBEDDING_LOOKUP_SPARSE", "PAD",
        "UNIDIRECTIONAL_SEQUENCE_RNN", "GATHER", "BATCH_TO_SPACE_ND", "SPACE_TO_BATCH_ND", "TRANSPOSE", "MEAN",
        "SUB", "DIV", "SQUEEZE", "UNIDIRECTIONAL_SEQUENCE_LSTM", "STRIDED_SLICE", "BIDIRECTIONAL_SEQUENCE_RNN",
        "EXP", "TOPK_V2", "SPLIT", "LOG_SOFTMAX", "DELEGATE", "BIDIRECTIONAL_SEQUENCE_LSTM", "CAST", "PRELU",
        "MAXIMUM", "ARG_MAX", "MINIMUM", "LESS", "NEG", "PADV2"};
    if (code >= 0 && code < int(std::size(kNames)))
        return QString::fromLatin1(kNames[code]);
    return QStringLiteral("with builtin code %1").arg(code);
}

// Reads a flatbuffer whose every access is checked against its size first.
class TfliteFlatReader {
public:
    // A resolved flatbuffer table: its start, its vtable's start, and the two sizes the vtable
    // declares, all already checked to lie inside the buffer.
    struct Table {
        std::size_t pos = 0;
        std::size_t vtable = 0;
        std::size_t vtableSize = 0;
        std::size_t tableSize = 0;
    };
    // A flatbuffer vector's first element and element count; the default of {0, 0} stands for an
    // omitted vector and yields no elements.
    struct Vector {
        std::size_t pos = 0;  // first element
        std::size_t length = 0;
    };

    TfliteFlatReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t* data() const { return m_data; }

    // Compares length with the space left after pos instead of adding them, so a huge pos or
    // length cannot wrap around and pass.
    void need(std::uint64_t pos, std::uint64_t length, const char* what) const {
        if (pos > m_size || length > m_size - pos)
            refuse(QStringLiteral("%1 lies outside the file").arg(QLatin1String(what)));
    }

    // Copies the bytes rather than casting the pointer, so the value may sit at any alignment in
    // the buffer.
    template <typename T>
    T read(std::size_t pos) const {
        need(pos, sizeof(T), "a value");
        T value;
        std::memcpy(&value, m_data + pos, sizeof(T));
        return value;
    }

    // A table begins with a signed 32-bit offset, and its vtable lies at the table's position
    // minus that offset; the vtable starts with its own size and the table's size, each 16 bits.
    Table table(std::size_t pos, const char* what) const {
        need(pos, 4, what);
        const std::int64_t vtable = std::int64_t(pos) - std::int64_t(read<std::int32_t>(pos));
        if (vtable < 0)
            refuse(QStringLiteral("the layout of %1 lies outside the file").arg(QLatin1String(what)));
        Table t;
        t.pos = pos;
        t.vtable = std::size_t(vtable);
        need(t.vtable, 4, what);
        t.vtableSize = read<std::uint16_t>(t.vtable);
        t.tableSize = read<std::uint16_t>(t.vtable + 2);
        // A vtable needs at least its two size fields, its entries are 16 bits each so its size
        // must be even, and a table holds at least its 4-byte vtable offset.
        if (t.vtableSize < 4 || t.vtableSize % 2 != 0 || t.tableSize < 4)
            refuse(QStringLiteral("the layout of %1 is malformed").arg(QLatin1String(what)));
        need(t.vtable, t.vtableSize, what);
        need(t.pos, t.tableSize, what);
        return t;
    }

    // The position of a field `width` bytes wide, or 0 when the table omits it.
    std::size_t field(const Table& t, int number, std::size_t width) const {
        // Field entries follow the vtable's two 4-byte header fields, two bytes each: field 3
        // lives at slot 10, so a vtable of only 10 bytes reads field 3 as omitted and the caller
        // gets its fallback.
        const std::size_t slot = 4 + 2 * std::size_t(number);
        if (slot + 2 > t.vtableSize)
            return 0;
        const std::size_t offset = read<std::uint16_t>(t.vtable + slot);
        if (offset == 0)
            return 0;
        // Offsets below 4 would overlap the table's own vtable offset, and the field's full width
        // must fit inside the table's declared size.
        if (offset < 4 || offset + width > t.tableSize)
            refuse(QStringLiteral("a field lies outside its table"));
        return t.pos + offset;
    }

    // Returns the fallback when the field is omitted, which is how flatbuffers store fields left
    // at their default value.
    template <typename T>
    T scalar(const Table& t, int number, T fallback) const {
        const std::size_t pos = field(t, number, sizeof(T));
        return pos == 0 ? fallback : read<T>(pos);
    }

    // The target of an offset field, or 0 when the table omits it.
    std::size_t target(const Table& t, int number) const {
        const std::size_t pos = field(t, number, 4);
        if (pos == 0)
            return 0;
        // An offset field is an unsigned 32-bit distance counted from the field's own position;
        // the sum is taken in 64 bits so it cannot wrap.
        const std::uint64_t to = std::uint64_t(pos) + read<std::uint32_t>(pos);
        need(to, 4, "a referenced object");
        return std::size_t(to);
    }

    std::optional<Table> subTable(const Table& t, int number, const char* what) const {
        const std::size_t pos = target(t, number);
        if (pos == 0)
            return std::nullopt;
        return table(pos, what);
    }

    // Reads the 32-bit length stored at the target, then checks length × elementSize in 64 bits,
    // so an absurd length is refused before any element is read.
    Vector vector(const Table& t, int number, std::size_t elementSize, const char* what) const {
        const std::size_t pos = target(t, number);
        if (pos == 0)
            return {};
        Vector v;
        v.length = read<std::uint32_t>(pos);
        v.pos = pos + 4;
        need(v.pos, std::uint64_t(v.length) * elementSize, what);
        return v;
    }

    // Each element of a table vector is an offset relative to that element's own slot; callers
    // keep index below v.length, and read still checks the slot against the buffer.
    Table tableAt(const Vector& v, std::size_t index, const char* what) const {
        const std::size_t pos = v.pos + 4 * index;
        const std::uint64_t to = std::uint64_t(pos) + read<std::uint32_t>(pos);
        need(to, 4, what);
        return table(std::size_t(to), what);
    }

    // Uses the stored length and never looks for a terminator; an omitted string comes back empty.
    QString string(const Table& t, int number, const char* what) const {
        const Vector v = vector(t, number, 1, what);
        return QString::fromUtf8(reinterpret_cast<const char*>(m_data + v.pos), qsizetype(v.length));
    }

    std::vector<int> ints(const Table& t, int number, const char* what) const {
        const Vector v = vector(t, number, 4, what);
        std::vector<int> out(v.length);
        for (std::size_t i = 0; i < v.length; ++i)
            out[i] = read<std::int32_t>(v.pos + 4 * i);
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Links a builtin code to this program's Op and to the options union type that operator must
// carry.
struct TfliteOpEntry {
    int builtin;
    TfliteModel::Op op;
    int optionsType;
};

// Any builtin missing from this list is refused as unsupported in parse; opName also searches it
// to turn an Op back into its name.
constexpr TfliteOpEntry kTfliteOps[] = {
    {tfs::builtin::add, TfliteModel::Op::add, tfs::options_type::add},
    {tfs::builtin::concatenation, TfliteModel::Op::concatenation, tfs::options_type::concatenation},
    {tfs::builtin::conv2d, TfliteModel::Op::conv2d, tfs::options_type::conv2d},
    {tfs::builtin::depthwiseConv2d, TfliteModel::Op::depthwiseConv2d, tfs::options_type::depthwiseConv2d},
    {tfs::builtin::dequantize, TfliteModel::Op::dequantize, tfs::options_type::none},
    {tfs::builtin::fullyConnected, TfliteModel::Op::fullyConnected, tfs::options_type::fullyConnected},
    {tfs::builtin::logistic, TfliteModel::Op::logistic, tfs::options_type::none},
    {tfs::builtin::maxPool2d, TfliteModel::Op::maxPool2d, tfs::options_type::pool2d},
    {tfs::builtin::reshape, TfliteModel::Op::reshape, tfs::options_type::reshape},
    {tfs::builtin::resizeBilinear, TfliteModel::Op::resizeBilinear, tfs::options_type::resizeBilinear},
    {tfs::builtin::pad, TfliteModel::Op::pad, tfs::options_type::pad},
    {tfs::builtin::mean, TfliteModel::Op::mean, tfs::options_type::reducer},
    {tfs::builtin::prelu, TfliteModel::Op::prelu, tfs::options_type::none},
};

// Maps the fused activation byte; TANH and SIGN_BIT are refused as unsupported, and values outside
// the schema are refused as corrupt.
TfliteModel::Activation activationOf(int value) {
    switch (value) {
    case tfs::activation::none: return TfliteModel::Activation::none;
    case tfs::activation::relu: return TfliteModel::Activation::relu;
    case tfs::activation::reluN1To1: return TfliteModel::Activation::reluN1To1;
    case tfs::activation::relu6: return TfliteModel::Activation::relu6;
    case tfs::activation::tanh: refuse(QStringLiteral("unsupported fused activation TANH"), kUnsupportedCode);
    case tfs::activation::signBit: refuse(QStringLiteral("unsupported fused activation SIGN_BIT"), kUnsupportedCode);
    default: refuse(QStringLiteral("unknown fused activation %1").arg(value));
    }
}

TfliteModel::Padding paddingOf(int value) {
    if (value == tfs::padding::same)
        return TfliteModel::Padding::same;
    if (value == tfs::padding::valid)
        return TfliteModel::Padding::valid;
    refuse(QStringLiteral("unknown padding %1").arg(value));
}

// Accepts 1 to 4096. Because parse falls back to 0 for a missing stride, a convolution without an
// options table is refused with "stride 0 is out of range".
int positive(int value, const char* what) {
    if (value < 1 || value > 4096)
        refuse(QStringLiteral("%1 %2 is out of range").arg(QLatin1String(what)).arg(value));
    return value;
}

// Byte width per element, used to check a constant tensor's data size; parse refuses constant
// tensors of type other before this can return 0 for them.
std::size_t elementSize(TfliteModel::TensorType type) {
    switch (type) {
    case TfliteModel::TensorType::float32: return 4;
    case TfliteModel::TensorType::float16: return 2;
    case TfliteModel::TensorType::int32: return 4;
    case TfliteModel::TensorType::int64: return 8;
    case TfliteModel::TensorType::other: return 0;
    }
    return 0;
}

}  // namespace

TfliteModel::TfliteModel() = default;
TfliteModel::~TfliteModel() = default;

// Keeps the QFile in the model because the memory map that the tensors point into lives only while
// the file object does.
std::shared_ptr<const TfliteModel> TfliteModel::load(const QString& path) {
    std::shared_ptr<TfliteModel> model(new TfliteModel);
    model->m_file = std::make_unique<QFile>(path);
    if (!model->m_file->exists())
        throw FileError(ENOENT, QStringLiteral("The model file %1 does not exist.").arg(path));
    if (!model->m_file->open(QIODevice::ReadOnly))
        throw FileError(EACCES, QStringLiteral("The model file %1 cannot be read: %2").arg(path, model->m_file->errorString()));
    // An empty file is never mapped and ends up in the same corrupt-model error as a failed
    // mapping.
    const qint64 size = model->m_file->size();
    const uchar* data = size > 0 ? model->m_file->map(0, size) : nullptr;
    if (data == nullptr)
        throw Error(kTfliteDomain, kCorruptCode, QStringLiteral("The model file %1 is empty or cannot be mapped.").arg(path));
    try {
        model->parse(data, std::size_t(size));
    } catch (const ParseFailure& failure) {
        // Only the file name goes into the message; the full path was already reported by the
        // existence and read errors above.
        throw Error(kTfliteDomain, failure.code,
                    QStringLiteral("The model file %1 is refused: %2.").arg(QFileInfo(path).fileName(), failure.what));
    }
    return model;
}

// Moves the bytes into the model before parsing, so the tensors' data pointers refer to storage
// the returned model owns.
std::shared_ptr<const TfliteModel> TfliteModel::fromBytes(QByteArray bytes) {
    std::shared_ptr<TfliteModel> model(new TfliteModel);
    model->m_bytes = std::move(bytes);
    try {
        model->parse(reinterpret_cast<const std::uint8_t*>(model->m_bytes.constData()), std::size_t(model->m_bytes.size()));
    } catch (const ParseFailure& failure) {
        throw Error(kTfliteDomain, failure.code, QStringLiteral("The model is refused: %1.").arg(failure.what));
    }
    return model;
}

// Reads buffers first, then operator codes, then the first subgraph's tensors, graph inputs and
// outputs, and finally the operators, because later steps validate indices against the lists built
// earlier.
void TfliteModel::parse(const std::uint8_t* data, std::size_t size) {
    const TfliteFlatReader r(data, size);
    if (size < 8)
        refuse(QStringLiteral("the file is too short"));
    // Bytes 0 to 3 hold the root table offset and bytes 4 to 7 the file identifier, which must be
    // TFL3.
    if (std::memcmp(data + 4, "TFL3", 4) != 0)
        refuse(QStringLiteral("the file is not a TFLite model"));
    const TfliteFlatReader::Table root = r.table(r.read<std::uint32_t>(0), "the model");

    // Buffers: the constant data of tensors, inside the flatbuffer or after it.
    const TfliteFlatReader::Vector bufferList = r.vector(root, tfs::model::buffers, 4, "the buffer list");
    // Buffers without data stay {nullptr, 0}; tensors that use them are treated as non-constant.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> buffers(bufferList.length, {nullptr, 0});
    for (std::size_t i = 0; i < bufferList.length; ++i) {
        const TfliteFlatReader::Table buffer = r.tableAt(bufferList, i, "a buffer");
        const TfliteFlatReader::Vector bytes = r.vector(buffer, tfs::buffer::data, 1, "a buffer's data");
        if (bytes.length > 0) {
            buffers[i] = {data + bytes.pos, bytes.length};
            continue;
        }
        // Data stored after the flatbuffer is located by an absolute offset and size; offsets of 0
        // or 1 and a size of 0 leave the buffer empty.
        const auto offset = r.scalar<std::uint64_t>(buffer, tfs::buffer::offset, 0);
        const auto length = r.scalar<std::uint64_t>(buffer, tfs::buffer::size, 0);
        if (offset > 1 && length > 0) {
            r.need(offset, length, "a buffer's data");
            buffers[i] = {data + offset, std::size_t(length)};
        }
    }

    const TfliteFlatReader::Vector codeList = r.vector(root, tfs::model::operatorCodes, 4, "the operator code list");
    std::vector<int> builtinCodes(codeList.length);
    for (std::size_t i = 0; i < codeList.length; ++i) {
        const TfliteFlatReader::Table code = r.tableAt(codeList, i, "an operator code");
        const int oldCode = r.scalar<std::int8_t>(code, tfs::operator_code::deprecatedBuiltinCode, 0);
        const int newCode = r.scalar<std::int32_t>(code, tfs::operator_code::builtinCode, 0);
        // The larger of the two code fields is kept, so a code written in only one of them is
        // found: a deprecated 3 with an omitted new code (0) gives 3.
        builtinCodes[i] = std::max(oldCode, newCode);
    }

    const TfliteFlatReader::Vector subgraphs = r.vector(root, tfs::model::subgraphs, 4, "the subgraph list");
    if (subgraphs.length == 0)
        refuse(QStringLiteral("the model has no subgraph"));
    // Only the first subgraph is read; any further subgraphs are ignored.
    const TfliteFlatReader::Table graph = r.tableAt(subgraphs, 0, "the subgraph");

    const TfliteFlatReader::Vector tensorList = r.vector(graph, tfs::subgraph::tensors, 4, "the tensor list");
    m_tensors.resize(tensorList.length);
    for (std::size_t i = 0; i < tensorList.length; ++i) {
        const TfliteFlatReader::Table t = r.tableAt(tensorList, i, "a tensor");
        Tensor& tensor = m_tensors[i];
        tensor.name = r.string(t, tfs::tensor::name, "a tensor's name");
        tensor.shape = r.ints(t, tfs::tensor::shape, "a tensor's shape");
        if (tensor.shape.size() > 6)
            refuse(QStringLiteral("tensor %1 has %2 dimensions").arg(i).arg(tensor.shape.size()));
        // Checking after every multiplication keeps the product at most 2^26 before the next
        // factor, which is below 2^31, so the 64-bit product never overflows.
        std::uint64_t elements = 1;
        for (const int dim : tensor.shape) {
            if (dim < 0)
                refuse(QStringLiteral("tensor %1 has a negative dimension").arg(i));
            elements *= std::uint64_t(dim);
            if (elements > kMaxTensorElements)
                refuse(QStringLiteral("tensor %1 is too large").arg(i));
        }
        switch (r.scalar<std::int8_t>(t, tfs::tensor::type, tfs::tensor_type::float32)) {
        case tfs::tensor_type::float32: tensor.type = TensorType::float32; break;
        case tfs::tensor_type::float16: tensor.type = TensorType::float16; break;
        case tfs::tensor_type::int32: tensor.type = TensorType::int32; break;
        case tfs::tensor_type::int64: tensor.type = TensorType::int64; break;
        default: tensor.type = TensorType::other; break;
        }
        const std::uint32_t buffer = r.scalar<std::uint32_t>(t, tfs::tensor::buffer, 0);
        // An out-of-range buffer index is refused, except for index 0 when the model has no
        // buffers, which leaves the tensor non-constant.
        if (buffer >= buffers.size() && !(buffer == 0 && buffers.empty()))
            refuse(QStringLiteral("tensor %1 names a buffer that does not exist").arg(i));
        if (buffer < buffers.size() && buffers[buffer].first != nullptr) {
            tensor.data = buffers[buffer].first;
            tensor.dataSize = buffers[buffer].second;
            if (tensor.type == TensorType::other)
                refuse(QStringLiteral("constant tensor %1 has an unsupported type").arg(i));
            // For example, a float32 tensor of shape [16, 3, 3, 8] has 1152 elements and must come
            // with exactly 4608 bytes.
            if (tensor.dataSize != elements * elementSize(tensor.type))
                refuse(QStringLiteral("the data of tensor %1 does not match its shape").arg(i));
        }
    }

    // Operator inputs may use -1 to mark an omitted optional input; graph inputs and outputs and
    // operator outputs must all name real tensors.
    const auto checkIndices = [&](const std::vector<int>& indices, bool allowOmitted, const char* what) {
        for (const int index : indices) {
            if ((index < 0 || std::size_t(index) >= m_tensors.size()) && !(allowOmitted && index == -1))
                refuse(QStringLiteral("%1 names a tensor that does not exist").arg(QLatin1String(what)));
        }
    };
    m_inputs = r.ints(graph, tfs::subgraph::inputs, "the model's inputs");
    m_outputs = r.ints(graph, tfs::subgraph::outputs, "the model's outputs");
    checkIndices(m_inputs, false, "an input of the model");
    checkIndices(m_outputs, false, "an output of the model");

    const TfliteFlatReader::Vector operatorList = r.vector(graph, tfs::subgraph::operators, 4, "the operator list");
    m_operators.resize(operatorList.length);
    for (std::size_t i = 0; i < operatorList.length; ++i) {
        const TfliteFlatReader::Table o = r.tableAt(operatorList, i, "an operator");
        const std::uint32_t codeIndex = r.scalar<std::uint32_t>(o, tfs::op::opcodeIndex, 0);
        if (codeIndex >= builtinCodes.size())
            refuse(QStringLiteral("operator %1 names an operator code that does not exist").arg(i));
        const int builtin = builtinCodes[codeIndex];
        const TfliteOpEntry* entry = nullptr;
        // Scans the whole table; a builtin with no matching entry leaves entry null and is refused
        // below.
        for (const TfliteOpEntry& candidate : kTfliteOps) {
            if (candidate.builtin == builtin)
                entry = &candidate;
        }
        if (entry == nullptr)
            refuse(QStringLiteral("unsupported operator %1").arg(builtinName(builtin)), kUnsupportedCode);

        Operator& op = m_operators[i];
        op.op = entry->op;
        op.inputs = r.ints(o, tfs::op::inputs, "an operator's inputs");
        op.outputs = r.ints(o, tfs::op::outputs, "an operator's outputs");
        checkIndices(op.inputs, true, "an operator's input");
        checkIndices(op.outputs, false, "an operator's output");

        // The options union's type tag; 0 means the operator carries no options, and any other tag
        // must be the one listed for this operator.
        const int optionsType = r.scalar<std::uint8_t>(o, tfs::op::builtinOptionsType, 0);
        std::optional<TfliteFlatReader::Table> options;
        if (optionsType != tfs::options_type::none) {
            if (optionsType != entry->optionsType)
                refuse(QStringLiteral("operator %1 has options of another operator").arg(i));
            options = r.subTable(o, tfs::op::builtinOptions, "an operator's options");
        }
        // An absent options table reads as all defaults.
        const TfliteFlatReader::Table none;
        const TfliteFlatReader::Table& opt = options ? *options : none;
        const auto get = [&](int number, int fallback) {
            return options ? int(r.scalar<std::int32_t>(opt, number, fallback)) : fallback;
        };
        const auto getByte = [&](int number, int fallback) {
            return options ? int(r.scalar<std::int8_t>(opt, number, std::int8_t(fallback))) : fallback;
        };
        switch (op.op) {
        case Op::conv2d:
            // Each option falls back to its schema default when the table or the field is omitted;
            // strides and dilations are range-checked through positive.
            op.padding = paddingOf(getByte(tfs::conv2d_options::padding, 0));
            op.strideW = positive(get(tfs::conv2d_options::strideW, 0), "stride");
            op.strideH = positive(get(tfs::conv2d_options::strideH, 0), "stride");
            op.activation = activationOf(getByte(tfs::conv2d_options::fusedActivation, 0));
            op.dilationW = positive(get(tfs::conv2d_options::dilationW, 1), "dilation");
            op.dilationH = positive(get(tfs::conv2d_options::dilationH, 1), "dilation");
            break;
        case Op::depthwiseConv2d:
            op.padding = paddingOf(getByte(tfs::depthwise_options::padding, 0));
            op.strideW = positive(get(tfs::depthwise_options::strideW, 0), "stride");
            op.strideH = positive(get(tfs::depthwise_options::strideH, 0), "stride");
            op.depthMultiplier = get(tfs::depthwise_options::depthMultiplier, 0);
            op.activation = activationOf(getByte(tfs::depthwise_options::fusedActivation, 0));
            op.dilationW = positive(get(tfs::depthwise_options::dilationW, 1), "dilation");
            op.dilationH = positive(get(tfs::depthwise_options::dilationH, 1), "dilation");
            break;
        case Op::maxPool2d:
            op.padding = paddingOf(getByte(tfs::pool2d_options::padding, 0));
            op.strideW = positive(get(tfs::pool2d_options::strideW, 0), "stride");
            op.strideH = positive(get(tfs::pool2d_options::strideH, 0), "stride");
            op.filterW = positive(get(tfs::pool2d_options::filterWidth, 0), "filter width");
            op.filterH = positive(get(tfs::pool2d_options::filterHeight, 0), "filter height");
            op.activation = activationOf(getByte(tfs::pool2d_options::fusedActivation, 0));
            break;
        case Op::fullyConnected:
            op.activation = activationOf(getByte(tfs::fully_connected_options::fusedActivation, 0));
            // Only the default weight layout is accepted; any other format is refused as
            // unsupported.
            if (getByte(tfs::fully_connected_options::weightsFormat, 0) != 0)
                refuse(QStringLiteral("operator %1 has shuffled weights").arg(i), kUnsupportedCode);
            op.keepNumDims = getByte(tfs::fully_connected_options::keepNumDims, 0) != 0;
            break;
        case Op::concatenation:
            op.axis = get(tfs::concatenation_options::axis, 0);
            op.activation = activationOf(getByte(tfs::concatenation_options::fusedActivation, 0));
            break;
        case Op::add: op.activation = activationOf(getByte(tfs::add_options::fusedActivation, 0)); break;
        case Op::resizeBilinear:
            op.alignCorners = getByte(tfs::resize_bilinear_options::alignCorners, 0) != 0;
            op.halfPixelCenters = getByte(tfs::resize_bilinear_options::halfPixelCenters, 0) != 0;
            break;
        case Op::mean: op.keepDims = getByte(tfs::reducer_options::keepDims, 0) != 0; break;
        // These operators carry nothing in their options that the model keeps.
        case Op::dequantize:
        case Op::logistic:
        case Op::reshape:
        case Op::pad:
        case Op::prelu: break;
        }
    }
}

// Counts operators by builtin name, e.g. a graph with two convolutions and one ADD gives {"ADD":
// 1, "CONV_2D": 2}.
std::map<QString, int> TfliteModel::operatorCounts() const {
    std::map<QString, int> counts;
    for (const Operator& op : m_operators)
        ++counts[opName(op.op)];
    return counts;
}

// Returns an empty string for an Op with no entry in kTfliteOps.
QString TfliteModel::opName(Op op) {
    for (const TfliteOpEntry& entry : kTfliteOps) {
        if (entry.op == op)
            return builtinName(entry.builtin);
    }
    return {};
}

}  // namespace rendivo
