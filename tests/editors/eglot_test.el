;;; eglot_test.el --- the language server in Emacs's eglot  -*- lexical-binding: t -*-
;; Run as emacs --batch -l eglot_test.el FIXTURE, with VOSTREL_CHECK naming
;; the checker: sets scripts up as the guide says, then reads back a
;; finding, whose region must be the range the server sent, a
;; definition and two quick fixes applied. Exit status 0 when all are right, 77 without eglot.
(require 'package)
(package-initialize)
(unless (require 'eglot nil t)
  (message "eglot test: eglot is not installed (Debian's elpa-eglot): skipped")
  (kill-emacs 77))

;; As the guide has it.
(define-derived-mode vostrel-script-mode prog-mode "vsq"
  "Vostrel Helper scripts."
  (setq-local comment-start "; "))
(add-to-list 'auto-mode-alist '("\\.vsq\\'" . vostrel-script-mode))
(add-to-list 'eglot-server-programs
             `(vostrel-script-mode ,(or (getenv "VOSTREL_CHECK") "vostrel-check") "--lsp"))

(defun vostrel-finish (problem)
  (if problem
      (progn (message "eglot test: %s" problem) (kill-emacs 1))
    (message "eglot test: a finding at its range, a definition and two quick fixes")
    (kill-emacs 0)))

(defun vostrel-wait (what seconds test)
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall test)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (or (funcall test) (vostrel-finish (format "no %s within %d seconds" what seconds)))))

;; The ranges as the server sent them, to hold flymake's regions to.
(defvar vostrel-sent nil)
(cl-defmethod eglot-handle-notification :before
  (_server (_method (eql textDocument/publishDiagnostics)) &key diagnostics &allow-other-keys)
  (setq vostrel-sent (append diagnostics nil)))

(defun vostrel-place (position)
  (save-excursion (goto-char position) (list (1- (line-number-at-pos)) (current-column))))

(defun vostrel-check-finding ()
  (vostrel-wait "finding" 30 (lambda () (flymake-diagnostics)))
  ;; The fixture's Set line comes after a goto, so a note that no pass runs
  ;; it stands beside the error.
  (let* ((finding (seq-find (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-error)) (flymake-diagnostics)))
         (sent (seq-find (lambda (d) (equal (plist-get d :code) "command-case")) vostrel-sent))
         (range (plist-get sent :range))
         (start (plist-get range :start))
         (end (plist-get range :end)))
    (unless finding
      (vostrel-finish "no error among the findings"))
    (message "eglot shows: %S from %S to %S: %s" (flymake-diagnostic-type finding)
             (vostrel-place (flymake-diagnostic-beg finding)) (vostrel-place (flymake-diagnostic-end finding))
             (flymake-diagnostic-text finding))
    (unless (string-match-p "\"Set\" is not a command" (flymake-diagnostic-text finding))
      (vostrel-finish (format "unexpected finding %S" (flymake-diagnostic-text finding))))
    (unless (eq (flymake-diagnostic-type finding) 'eglot-error)
      (vostrel-finish (format "the finding is a %S, not an error" (flymake-diagnostic-type finding))))
    (unless (and (equal (vostrel-place (flymake-diagnostic-beg finding))
                        (list (plist-get start :line) (plist-get start :character)))
                 (equal (vostrel-place (flymake-diagnostic-end finding))
                        (list (plist-get end :line) (plist-get end :character))))
      (vostrel-finish (format "the finding's region is not the range sent, %S" range)))))

(defun vostrel-check-definition ()
  (goto-char (point-min))
  (search-forward "goto d")
  (let* ((items (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot)))
         (marker (and items (xref-location-marker (xref-item-location (car items))))))
    (unless (and marker (equal (vostrel-place marker) '(3 1)))
      (vostrel-finish (format "unexpected definition %S" (and marker (vostrel-place marker)))))))

(defun vostrel-check-quick-fix ()
  (goto-char (point-min))
  (forward-line 2)
  (eglot-code-actions (line-beginning-position) (line-end-position) "quickfix" t)
  (let ((line (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
    (unless (equal line "set #1 2")
      (vostrel-finish (format "the quick fix left %S" line))))
  ;; Eglot sends the change when Emacs is next idle, which a batch session
  ;; never is.
  (eglot--signal-textDocument/didChange)
  (vostrel-wait "end of the finding" 10
                (lambda () (not (cl-find 'eglot-error (flymake-diagnostics) :key #'flymake-diagnostic-type))))
  (message "eglot test: the quick fix applied, and the finding gone"))

;; A quick fix that puts in a line of its own: the open of a slot no line
;; opens, above the write to it.
(defun vostrel-check-inserted-open ()
  (goto-char (point-max))
  (insert "3 late\n")
  (eglot--signal-textDocument/didChange)
  (vostrel-wait "finding of the slot never opened" 10
                (lambda () (cl-find-if (lambda (d) (string-match-p "slot 3 is never opened" (flymake-diagnostic-text d)))
                                       (flymake-diagnostics))))
  (forward-line -1)
  (eglot-code-actions (line-beginning-position) (line-end-position) "quickfix" t)
  (let ((lines (split-string (buffer-substring-no-properties (point-min) (point-max)) "\n")))
    (unless (equal (last lines 3) '("open #3 w:slot3.txt" "3 late" ""))
      (vostrel-finish (format "the quick fix left %S" (last lines 3)))))
  (eglot--signal-textDocument/didChange)
  (vostrel-wait "end of the finding of the slot" 10
                (lambda () (not (cl-find 'eglot-error (flymake-diagnostics) :key #'flymake-diagnostic-type))))
  (message "eglot test: the open put in above the write, and the finding gone"))

(let ((file (car command-line-args-left)))
  (setq command-line-args-left nil)
  (find-file file)
  (unless (eq major-mode 'vostrel-script-mode)
    (vostrel-finish (format "the script is in %S" major-mode)))
  ;; eglot-ensure waits for a command, which a batch session never runs.
  (apply #'eglot (eglot--guess-contact))
  (vostrel-wait "server" 30 (lambda () (eglot-current-server)))
  (vostrel-check-finding)
  (vostrel-check-definition)
  (vostrel-check-quick-fix)
  (vostrel-check-inserted-open)
  (vostrel-finish nil))
