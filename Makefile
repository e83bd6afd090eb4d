R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
CHECKDIR := $(CURDIR)/.check
CRANDIR := $(CURDIR)/.check-cran
PKG := plovra
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL := $(PKG)_$(VERSION).tar.gz

# The repo's own library comes first on the library path, before the user's and the
# site's, which stay in view: packages already installed there are used, and only the
# missing ones are installed into .lib.
export R_LIBS := $(LIB)$(if $(R_LIBS),:$(R_LIBS))

# Without TZ, R asks timedatectl for the system's zone the first time a package wants it
# (lubridate does as it loads, under tsibble), and where systemd does not run, the
# complaint lands in R CMD check's output as a NOTE. R would read the same zone from
# /etc/localtime.
ifeq ($(TZ),)
SYSTEM_TZ := $(shell readlink /etc/localtime 2>/dev/null | sed -n 's|.*zoneinfo/||p')
ifneq ($(SYSTEM_TZ),)
export TZ := $(SYSTEM_TZ)
endif
endif

# Seed and counts of fuzz calls or formatcheck values: `make fuzz SEED=7 N=200000`,
# `make formatcheck N=1e8` for long runs.
SEED ?= 1
N ?= 20000
SANITIZE_N ?= 5000

.PHONY: all deps install demo figure test cran check clean sanitize valgrind fuzz formatcheck stress \
  bench mutate

all: test

$(LIB):
	mkdir -p $(LIB)

deps: | $(LIB)
	$(RSCRIPT) tools/deps.R $(LIB) DESCRIPTION

install: deps
	$(R) CMD INSTALL --preclean --no-multiarch -l $(LIB) .

demo: install
	$(RSCRIPT) -e 'library(plovra); demo("regrid", package = "plovra", ask = FALSE, echo = TRUE)'

figure: install
	$(RSCRIPT) tools/figure.R man/figures/regrid.png

# R CMD check of a freshly built tarball, in directory $(1) with the options $(2); fails
# when the status line names any of $(3), or on a failed test. The manual is left out
# (no LaTeX here). The last line is the test totals.
define check
	rm -rf $(1) && mkdir -p $(1)
	$(R) CMD build --no-manual .
	status=0; \
	_R_CHECK_FORCE_SUGGESTS_=true $(R) CMD check --no-manual $(2) -o $(1) $(TARBALL) > $(1)/check.log 2>&1 || status=$$?; \
	cat $(1)/check.log; \
	if grep -Eq '^Status: .*($(3))' $(1)/check.log || [ $$status -ne 0 ]; then \
	  for f in $(1)/$(PKG).Rcheck/tests/*.Rout.fail; do [ -f "$$f" ] && tail -n 60 "$$f"; done; \
	  status=1; \
	fi; \
	$(RSCRIPT) tools/totals.R $(1)/$(PKG).Rcheck; \
	exit $$status
endef

test: deps
	$(call check,$(CHECKDIR),,ERROR|WARNING)

# The check CRAN runs on a submission, offline: without the incoming checks that ask
# CRAN's servers (the "New submission" NOTE among them) and without the clock check,
# which asks a time server. What is left must be clean: a NOTE fails it too.
cran: export _R_CHECK_CRAN_INCOMING_ = false
cran: export _R_CHECK_CRAN_INCOMING_REMOTE_ = false
cran: export _R_CHECK_SYSTEM_CLOCK_ = false
cran: deps
	$(call check,$(CRANDIR),--as-cran,ERROR|WARNING|NOTE)

# The speed and memory benchmark. data.table is a contender there, not a dependency.
# A fixed mmap threshold makes every large block fresh memory, so that the peak
# memory of a call shows in full.
bench: install
	$(RSCRIPT) tools/deps.R $(LIB) data.table
	MALLOC_MMAP_THRESHOLD_=65536 $(RSCRIPT) bench/bench.R

# The robustness checks each build the package privately (tools/with-build.sh).
sanitize: deps
	R_MAKEVARS_USER=$(CURDIR)/tools/sanitize.Makevars tools/with-build.sh tools/sanitize.sh $(SEED) $(SANITIZE_N)

valgrind: deps
	tools/with-build.sh tools/valgrind.sh

fuzz: deps
	tools/with-build.sh $(RSCRIPT) tools/fuzz.R $(SEED) $(N)

# The routine's texts of doubles against as.character(), in batches of a million values.
formatcheck: deps
	tools/with-build.sh $(RSCRIPT) tools/formatcheck.R $(SEED) $(N)

# Mutants of src/, each built and run against the suite, JOBS at a time:
# `make mutate N=100 SEED=2`; MATCH picks mutants by their description.
mutate: N = 20
JOBS ?= 6
MATCH ?=
mutate: deps
	$(RSCRIPT) tools/mutate.R $(N) $(SEED) $(JOBS) '$(MATCH)'

stress: deps
	tools/with-build.sh tools/stress.sh

clean:
	rm -rf $(LIB) $(CHECKDIR) $(CRANDIR) $(PKG)_*.tar.gz src/*.o src/*.so
