// The natives of EnduranceTest. They are linked into a copy of libtyko.so whose malloc and free come here.
#include <jvmti.h>

#include <atomic>
#include <cstddef>

#define METER(name) extern "C" JNIEXPORT jlong Java_com_ostrel_tyko_EnduranceTest_##name

namespace {

struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

std::atomic<size_t> liveBytes;

constexpr jlong kMarked = 1;

// The VM's tool interface for one reading. Its marks go with it.
class Inspector {
 public:
  explicit Inspector(JNIEnv* inEnv) {
    JavaVM* vm = nullptr;
    inEnv->GetJavaVM(&vm);
    vm->GetEnv(reinterpret_cast<void**>(&tool_), JVMTI_VERSION_1_2);
    jvmtiCapabilities capabilities{};
    capabilities.can_tag_objects = 1;
    tool_->AddCapabilities(&capabilities);
  }
  Inspector(const Inspector&) = delete;
  ~Inspector() { tool_->DisposeEnvironment(); }

  void mark(jobject inObject) { tool_->SetTag(inObject, kMarked); }

  struct Counts {
    jmethodID native;
    jlong local = 0;   // in calls of that native
    jlong global = 0;  // but for objects of a marked class
  };

  Counts countRoots(jmethodID inNative = nullptr) {
    Counts counts{inNative};
    const jvmtiHeapCallbacks callbacks{.heap_reference_callback = countRoot};
    tool_->FollowReferences(0, nullptr, nullptr, &callbacks, &counts);
    return counts;
  }

 private:
  // Answering 0 keeps the walk at the roots.
  static jint countRoot(jvmtiHeapReferenceKind inKind, const jvmtiHeapReferenceInfo* inInfo, jlong inClassTag, jlong,
                        jlong, jlong*, jlong*, jint, void* ioCounts) {
    Counts& counts = *static_cast<Counts*>(ioCounts);
    if (inKind == JVMTI_HEAP_REFERENCE_JNI_GLOBAL && inClassTag != kMarked) ++counts.global;
    if (inKind == JVMTI_HEAP_REFERENCE_JNI_LOCAL && inInfo->jni_local.method == counts.native) ++counts.local;
    return 0;
  }

  jvmtiEnv* tool_ = nullptr;
};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's --wrap chooses these names.
extern "C" void* __real_malloc(size_t inSize);
extern "C" void __real_free(void* inBlock);

extern "C" void* __wrap_malloc(size_t inSize) {
  auto* header = static_cast<BlockHeader*>(__real_malloc(sizeof(BlockHeader) + inSize));
  if (header == nullptr) return nullptr;
  header->size = inSize;
  liveBytes += inSize;
  return header + 1;
}

extern "C" void __wrap_free(void* inBlock) {
  if (inBlock == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(inBlock) - 1;
  liveBytes -= header->size;
  __real_free(header);
}
// NOLINTEND(bugprone-reserved-identifier)

METER(heapBytes)(JNIEnv*, jclass) { return static_cast<jlong>(liveBytes); }

METER(globalReferences)(JNIEnv* inEnv, jclass, jobjectArray inIgnored) {
  Inspector inspector(inEnv);
  for (jsize i = 0; i < inEnv->GetArrayLength(inIgnored); ++i) {
    inspector.mark(inEnv->GetObjectArrayElement(inIgnored, i));
  }
  return inspector.countRoots().global;
}

METER(localReferencesOfRun)(JNIEnv* inEnv, jclass) {
  const jmethodID run = inEnv->GetMethodID(inEnv->FindClass("com/ostrel/tyko/TykoProxy"), "run", "()I");
  return Inspector(inEnv).countRoots(run).local;
}
